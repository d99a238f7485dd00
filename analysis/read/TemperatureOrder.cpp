#include "analysis/read/TemperatureOrder.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

namespace vorn::analysis {

namespace {

template <typename T>
std::vector<T> Permuted(const std::vector<T>& values, const std::vector<std::size_t>& order) {
    std::vector<T> permuted;
    permuted.reserve(order.size());
    for (const std::size_t from : order) {
        permuted.push_back(values[from]);
    }
    return permuted;
}

} // namespace

// The medians of consecutive blocks of points follow the heating and not its jitter, however
// finely the reader samples: a heating's medians rise (a hold at its end stays level), a cooling's
// fall. Where the medians travel back by more than a tenth of all their travel, the column rises
// and falls on the scale of the curve.
bool TemperaturesGoBothWays(const std::vector<double>& temperatures) {
    constexpr std::size_t MostBlocks = 20;
    constexpr std::size_t LeastPerBlock = 5;
    const std::size_t blocks = std::min(MostBlocks, temperatures.size() / LeastPerBlock);
    if (blocks < 3) {
        return false;
    }
    std::vector<double> medians;
    for (std::size_t b = 0; b < blocks; ++b) {
        std::vector<double> block(temperatures.begin() + b * temperatures.size() / blocks,
                                  temperatures.begin() + (b + 1) * temperatures.size() / blocks);
        auto middle = block.begin() + block.size() / 2;
        std::nth_element(block.begin(), middle, block.end());
        medians.push_back(*middle);
    }
    double up = 0.0;
    double down = 0.0;
    for (std::size_t b = 1; b < blocks; ++b) {
        const double step = medians[b] - medians[b - 1];
        (step > 0.0 ? up : down) += std::abs(step);
    }
    return std::min(up, down) > 0.1 * (up + down);
}

// A thermocouple's jitter makes temperatures step back by a fraction of a kelvin now and then: a
// stable sort puts those points in place, and points of equal temperature keep the order of the
// file. A file recorded while cooling, or written from its end, falls throughout and is read from
// its last point to its first.
void PutInTemperatureOrder(MeasuredCurve& curve) {
    std::vector<double>& t = curve.temperatures;
    if (std::is_sorted(t.begin(), t.end())) {
        return;
    }
    if (std::is_sorted(t.begin(), t.end(), std::greater<>())) {
        std::reverse(t.begin(), t.end());
        std::reverse(curve.values.begin(), curve.values.end());
        curve.lines.Reverse();
        std::reverse(curve.times.begin(), curve.times.end());
        curve.reversed = true;
        return;
    }
    std::vector<std::size_t> order(t.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&t](std::size_t a, std::size_t b) { return t[a] < t[b]; });
    for (std::size_t i = 0; i < order.size(); ++i) {
        curve.reorderedPoints += order[i] != i ? 1 : 0;
    }
    t = Permuted(t, order);
    curve.values = Permuted(curve.values, order);
    curve.lines = curve.lines.Permuted(order);
    if (!curve.times.empty()) {
        curve.times = Permuted(curve.times, order);
    }
}

} // namespace vorn::analysis
