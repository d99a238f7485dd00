/*
 * Converts between time and temperature along a measured heating by linear interpolation between
 * readings. MakeHeatingPath puts raw readings into the strictly rising times that the constructor
 * and every lookup depend on, and refuses those that cannot form a path. The constructor derives a
 * running maximum of the temperature, which lets TimeAt use a binary search even where the heating
 * falls back.
 */
#include "analysis/HeatingPath.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace vorn::analysis {

HeatingPath::HeatingPath(std::vector<double> times, std::vector<double> temperatures)
    : times_(std::move(times)), temperatures_(std::move(temperatures)) {
    highest_.resize(temperatures_.size());
    for (std::size_t j = 0; j < temperatures_.size(); ++j) {
        // Temperatures 300, 310, 305, 320 give 300, 310, 310, 320, which never falls.
        highest_[j] = j == 0 ? temperatures_[0] : std::max(highest_[j - 1], temperatures_[j]);
    }
    referenceRate_ =
        (temperatures_.back() - temperatures_.front()) / (times_.back() - times_.front());
}

std::size_t HeatingPath::ReadingAtOrBefore(double time) const {
    const std::size_t last = times_.size() - 1;
    if (!(time > times_.front())) {
        return 0;
    }
    if (time >= times_.back()) {
        return last;
    }
    const double share = (time - times_.front()) / (times_.back() - times_.front());
    // An estimate from even spacing: with times 0, 10, 20, 30, 40 and time 25 the share is 0.625,
    // times 4 is 2.5, so j is 2. The cap at last - 1 keeps times_[j + 1] within the readings.
    std::size_t j = std::min(last - 1, static_cast<std::size_t>(share * static_cast<double>(last)));
    // A few steps either way; a path of uneven times is searched.
    for (int steps = 0; steps < 4; ++steps) {
        // Neither step can leave the readings, because the time lies strictly between the first
        // and the last.
        if (times_[j] > time) {
            --j;
        } else if (times_[j + 1] <= time) {
            ++j;
        } else {
            return j;
        }
    }
    return static_cast<std::size_t>(std::upper_bound(times_.begin(), times_.end(), time) -
                                    times_.begin()) -
           1;
}

double HeatingPath::TemperatureAt(double time) const {
    const auto after = std::upper_bound(times_.begin(), times_.end(), time);
    if (after == times_.begin()) {
        return temperatures_.front();
    }
    if (after == times_.end()) {
        return temperatures_.back();
    }
    const auto j = static_cast<std::size_t>(after - times_.begin()) - 1;
    const double fraction = (time - times_[j]) / (times_[j + 1] - times_[j]);
    return temperatures_[j] + fraction * (temperatures_[j + 1] - temperatures_[j]);
}

double HeatingPath::TimeAt(double temperature) const {
    if (!(temperature > temperatures_.front())) {
        return times_.front();
    }
    const auto reached = std::lower_bound(highest_.begin(), highest_.end(), temperature);
    if (reached == highest_.end()) {
        return times_.back();
    }
    // The heating first reaches `temperature` between j - 1, below it, and j, a new highest.
    const auto j = static_cast<std::size_t>(reached - highest_.begin());
    // The divisor is above zero: the reading at j - 1 is below `temperature` and the one at j is
    // not. With 300, 310, 305, 320 at 0, 10, 20, 30 s, 308 is first reached at j = 1, a fraction
    // of 0.8, so at 8 s.
    const double fraction =
        (temperature - temperatures_[j - 1]) / (temperatures_[j] - temperatures_[j - 1]);
    return times_[j - 1] + fraction * (times_[j] - times_[j - 1]);
}

std::optional<HeatingPath> MakeHeatingPath(const std::vector<double>& times,
                                           const std::vector<double>& temperatures) {
    const std::size_t n = std::min(times.size(), temperatures.size());
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // A stable sort keeps readings of equal time in the order given, so the first of them is the
    // one that stays.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
    std::vector<double> sortedTimes, sortedTemperatures;
    for (const std::size_t i : order) {
        if (!sortedTimes.empty() && !(times[i] > sortedTimes.back())) {
            continue;
        }
        sortedTimes.push_back(times[i]);
        sortedTemperatures.push_back(temperatures[i]);
    }
    // The size test comes first, as back() and front() need a reading. A final rise makes the
    // reference rate positive.
    if (sortedTimes.size() < 2 || !(sortedTemperatures.back() > sortedTemperatures.front())) {
        return std::nullopt;
    }
    return HeatingPath(std::move(sortedTimes), std::move(sortedTemperatures));
}

} // namespace vorn::analysis
