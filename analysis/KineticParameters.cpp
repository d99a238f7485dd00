#include "analysis/KineticParameters.h"

namespace vorn::analysis {

namespace {

// b: above 1 by enough that (b - 1) keeps its digits in the closed form, up to 3, beyond which
// the literature finds no peaks.
constexpr double OrderStarts[] = {1.5};
// alpha: the closed form is exact at both ends; 1e-3 and 0.999 are first and second order to
// within the noise of any measured curve.
constexpr double AlphaStarts[] = {0.1, 0.5, 0.9};
// R: four decades either side of 1 (second order); 1e-4 is first order within 1e-4. Beyond
// R = 10 the peak's shape depends on R and s mostly through s/R, a long valley that the start at
// 50 reaches.
constexpr double RatioStarts[] = {0.05, 0.5, 5, 50};
// sigma_E and w: from a spread far below kT (a single level) to half an electronvolt.
constexpr double WidthStarts[] = {0.01, 0.05};

} // namespace

std::optional<KineticParameter> KineticParameterOf(Kinetics kinetics) {
    switch (kinetics) {
    case Kinetics::FirstOrder:
        return std::nullopt;
    case Kinetics::GeneralOrder:
        return KineticParameter{PeakQuantity::Order, 1.001, 3, OrderStarts};
    case Kinetics::MixedOrder:
        return KineticParameter{PeakQuantity::Alpha, 1e-3, 0.999, AlphaStarts};
    case Kinetics::OneTrapOneCentre:
        return KineticParameter{PeakQuantity::RetrappingRatio, 1e-4, 1e4, RatioStarts};
    case Kinetics::GaussianEnergies:
    case Kinetics::ExponentialEnergies:
        return KineticParameter{PeakQuantity::EnergyWidth, 1e-3, 0.5, WidthStarts};
    }
    return std::nullopt;
}

std::optional<Kinetics> KineticsOf(PeakQuantity quantity) {
    switch (quantity) {
    case PeakQuantity::Tm:
    case PeakQuantity::Im:
    case PeakQuantity::E:
        return std::nullopt;
    case PeakQuantity::Order:
        return Kinetics::GeneralOrder;
    case PeakQuantity::Alpha:
        return Kinetics::MixedOrder;
    case PeakQuantity::RetrappingRatio:
        return Kinetics::OneTrapOneCentre;
    case PeakQuantity::EnergyWidth:
        return Kinetics::GaussianEnergies;
    }
    return std::nullopt;
}

bool HasParameter(Kinetics kinetics, PeakQuantity quantity) {
    if (!KineticsOf(quantity)) {
        return true;
    }
    const auto own = KineticParameterOf(kinetics);
    return own && own->quantity == quantity;
}

} // namespace vorn::analysis
