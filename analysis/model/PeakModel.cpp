#include "analysis/model/PeakModel.h"

#include <stdexcept>

namespace vorn::analysis {

namespace {

PeakModel::Shape ShapeOf(const PeakParameters& peak, double startTemperature) {
    switch (peak.kinetics) {
    case Kinetics::FirstOrder:
    case Kinetics::GeneralOrder:
        return OrderPeak(peak, startTemperature);
    case Kinetics::MixedOrder:
    case Kinetics::OneTrapOneCentre:
        return RetrappingPeak(peak, startTemperature);
    case Kinetics::GaussianEnergies:
    case Kinetics::ExponentialEnergies:
        return DistributedPeak(peak, startTemperature);
    }
    throw std::invalid_argument("kinetics without a peak model");
}

} // namespace

PeakModel::PeakModel(const PeakParameters& peak, double startTemperature)
    : peak_(peak), shape_(ShapeOf(peak, startTemperature)) {}

double PeakModel::Evaluate(double temperature, double* gradient) const {
    return std::visit([&](const auto& shape) { return shape.Evaluate(temperature, gradient); },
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
