#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace vorn::analysis {

// The 1-based line (or channel) each point of a curve came from, kept as runs of points whose
// lines step by one: a file's data lines follow each other, so the lines of a million points
// take a few runs instead of eight bytes each, and a curve read in reverse is one falling run.
// Reads like a std::vector<std::int64_t> of one line per point.
class LineNumbers {
public:
    using value_type = std::int64_t;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::int64_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::int64_t*;
        using reference = std::int64_t;

        const_iterator() = default;
        std::int64_t operator*() const { return (*lines_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        friend class LineNumbers;
        const_iterator(const LineNumbers* lines, std::size_t index)
            : lines_(lines), index_(index) {}
        const LineNumbers* lines_ = nullptr;
        std::size_t index_ = 0;
    };
    using iterator = const_iterator;

    LineNumbers() = default;
    LineNumbers(std::initializer_list<std::int64_t> lines);

    void push_back(std::int64_t line);
    std::int64_t operator[](std::size_t point) const;
    std::int64_t front() const { return (*this)[0]; }
    std::int64_t back() const { return (*this)[size_ - 1]; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear();
    void reserve(std::size_t) {}

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    // The lines from the last point to the first.
    void Reverse();
    // The line of point order[i] at i, for each i.
    LineNumbers Permuted(const std::vector<std::size_t>& order) const;

    operator std::vector<std::int64_t>() const;

    friend bool operator==(const LineNumbers& a, const LineNumbers& b);
    friend bool operator==(const LineNumbers& a, const std::vector<std::int64_t>& b);

private:
    // Points first .. the next run's first take lines line, line + step, ...
    struct Run {
        std::size_t first;
        std::int64_t line;
        std::int64_t step; // +1 or -1; 0 while the run has one point
    };
    const Run& RunOf(std::size_t point) const;

    std::vector<Run> runs_;
    std::size_t size_ = 0;
};

} // namespace vorn::analysis
