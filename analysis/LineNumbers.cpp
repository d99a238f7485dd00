/*
 * Stores line numbers as runs of constant step and answers lookups by arithmetic on the run that
 * holds a point. All growth goes through push_back, which extends the last run or opens another,
 * except in Reverse, which writes runs directly. Runs stay sorted by their first point, the first
 * starting at 0, and size_ closes the last one.
 */
#include "analysis/LineNumbers.h"

#include <algorithm>

namespace vorn::analysis {

LineNumbers::LineNumbers(std::initializer_list<std::int64_t> lines) {
    for (const std::int64_t line : lines) {
        push_back(line);
    }
}

void LineNumbers::push_back(std::int64_t line) {
    if (!runs_.empty()) {
        Run& last = runs_.back();
        const std::int64_t end =
            last.line + last.step * static_cast<std::int64_t>(size_ - last.first - 1);
        if (last.step == 0 && (line == end + 1 || line == end - 1)) {
            last.step = line - end;
            ++size_;
            return;
        }
        if (last.step != 0 && line == end + last.step) {
            ++size_;
            return;
        }
    }
    runs_.push_back({size_, line, 0});
    ++size_;
}

// The run before the first one starting beyond the point holds it. Needs at least one run.
const LineNumbers::Run& LineNumbers::RunOf(std::size_t point) const {
    const auto after =
        std::upper_bound(runs_.begin(), runs_.end(), point,
                         [](std::size_t p, const Run& run) { return p < run.first; });
    return *(after - 1);
}

std::int64_t LineNumbers::operator[](std::size_t point) const {
    const Run& run = runs_.size() == 1 ? runs_.front() : RunOf(point);
    return run.line + run.step * static_cast<std::int64_t>(point - run.first);
}

void LineNumbers::clear() {
    runs_.clear();
    size_ = 0;
}

void LineNumbers::Reverse() {
    LineNumbers reversed;
    for (auto run = runs_.rbegin(); run != runs_.rend(); ++run) {
        // In reverse iteration run - 1 is the later run, whose first point ends this one.
        const std::size_t end = run == runs_.rbegin() ? size_ : (run - 1)->first;
        const std::int64_t count = static_cast<std::int64_t>(end - run->first);
        const std::int64_t last = run->line + run->step * (count - 1);
        reversed.runs_.push_back({reversed.size_, last, -run->step});
        reversed.size_ += static_cast<std::size_t>(count);
    }
    *this = std::move(reversed);
}

LineNumbers LineNumbers::Permuted(const std::vector<std::size_t>& order) const {
    LineNumbers permuted;
    for (const std::size_t from : order) {
        permuted.push_back((*this)[from]);
    }
    return permuted;
}

LineNumbers::operator std::vector<std::int64_t>() const {
    return std::vector<std::int64_t>(begin(), end());
}

// Compares lines, not runs: 5, 6, 5 built by push_back and by Reverse splits differently.
bool operator==(const LineNumbers& a, const LineNumbers& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(const LineNumbers& a, const std::vector<std::int64_t>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace vorn::analysis
