/*
 * Picks, once and at construction, the concrete shape that fits a peak's kinetics, and forwards
 * the later calls to it through the variant. No formula is worked out here: values, gradients,
 * areas and remaining fractions all come from the held shape. The shape is built from the
 * parameters given to the constructor, so a peak with other parameters needs a new model.
 */
#include "analysis/model/PeakModel.h"

#include <stdexcept>

namespace vorn::analysis {

namespace {

PeakModel::Shape ShapeOf(const PeakParameters& peak, double startTemperature,
                         const HeatingPath* path) {
    switch (peak.kinetics) {
    case Kinetics::FirstOrder:
    case Kinetics::GeneralOrder:
        return OrderPeak(peak, startTemperature, path);
    case Kinetics::MixedOrder:
    case Kinetics::OneTrapOneCentre:
        return RetrappingPeak(peak, startTemperature, path);
    case Kinetics::GaussianEnergies:
    case Kinetics::ExponentialEnergies:
        return DistributedPeak(peak, startTemperature, path);
    }
    // Reached only by a value outside the cases above, such as an enumerator added without one;
    // the throw leaves the constructor, so no model is made.
    throw std::invalid_argument("kinetics without a peak model");
}

} // namespace

PeakModel::PeakModel(const PeakParameters& peak, double startTemperature, const HeatingPath* path)
    : peak_(peak), shape_(ShapeOf(peak, startTemperature, path)) {}

double PeakModel::Evaluate(double temperature, double* gradient) const {
    // The generic lambda is compiled for each shape, so a new one in the variant must offer the
    // same member functions and return types.
    return std::visit([&](const auto& shape) { return shape.Evaluate(temperature, gradient); },
                      shape_);
}

double PeakModel::EvaluateAtTime(double time, double* gradient) const {
    return std::visit([&](const auto& shape) { return shape.EvaluateAtTime(time, gradient); },
                      shape_);
}

double PeakModel::LogNuOverBeta() const {
    return std::visit([](const auto& shape) { return shape.LogNuOverBeta(); }, shape_);
}

std::array<double, 3> PeakModel::LogNuOverBetaGradient() const {
    return std::visit([](const auto& shape) { return shape.LogNuOverBetaGradient(); }, shape_);
}

double PeakModel::AreaOverHeight() const {
    return std::visit([](const auto& shape) { return shape.AreaOverHeight(); }, shape_);
}

double PeakModel::RemainingFraction(double temperature) const {
    return std::visit([&](const auto& shape) { return shape.RemainingFraction(temperature); },
                      shape_);
}

} // namespace vorn::analysis
