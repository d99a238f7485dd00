#include "analysis/fit/PeakDictionary.h"

#include "analysis/model/PeakModel.h"
#include "analysis/model/PhysicalConstants.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

// E/(k Tm) of the widths: the FWHM of a first-order peak is about 2.52 Tm/x, so these run from
// a fifth of Tm down to a twenty-fifth, in steps of 1.4.
constexpr double Widths[] = {12, 17, 24, 33, 46, 64};
constexpr int FewestPlaces = 16;
constexpr int MostPlaces = 64;
constexpr double PlaceSpacing = 3; // K, where the range allows
constexpr double NegligibleShape = 1e-9;

} // namespace

PeakDictionary::PeakDictionary(const std::vector<double>& temperatures, double heatingStart,
                               Kinetics kinetics) {
    const bool general = kinetics == Kinetics::GeneralOrder;
    const double order = general ? 1.5 : 1.0;
    const std::size_t n = temperatures.size();
    // The places span the points fitted; the shapes start emptying at T0.
    const double from = temperatures.front();
    const double span = temperatures.back() - from;
    const int places =
        std::clamp(static_cast<int>(std::lround(span / PlaceSpacing)), FewestPlaces, MostPlaces);
    for (int j = 0; j < places; ++j) {
        const double tm = from + span * j / (places - 1);
        const std::size_t top =
            std::min(static_cast<std::size_t>(
                         std::lower_bound(temperatures.begin(), temperatures.end(), tm) -
                         temperatures.begin()),
                     n - 1);
        for (const double x : Widths) {
            const double e = std::clamp(x * tm / KelvinPerElectronvolt, MinActivationEnergy,
                                        MaxActivationEnergy);
            const PeakModel model({tm, 1, e, order, kinetics}, heatingStart);
            auto at = [&](std::size_t i) { return model.Evaluate(temperatures[i], nullptr); };
            // From the top down and up, as far as the shape is not negligible.
            std::size_t first = top;
            while (first > 0 && at(first - 1) > NegligibleShape) {
                --first;
            }
            std::size_t last = top + 1;
            while (last < n && at(last) > NegligibleShape) {
                ++last;
            }
            Entry entry{tm, e, order, first, last, {}};
            entry.shape.reserve(last - first);
            for (std::size_t i = first; i < last; ++i) {
                entry.shape.push_back(at(i));
            }
            entries_.push_back(std::move(entry));
        }
    }
}

} // namespace vorn::analysis
