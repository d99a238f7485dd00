#include "analysis/read/TemperatureOrder.h"

#include <algorithm>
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
        std::reverse(curve.lines.begin(), curve.lines.end());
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
    curve.lines = Permuted(curve.lines, order);
}

} // namespace vorn::analysis
