/*
 * Builds the filled message in a separate string, so inserted values are never searched for
 * markers.
 */
#include "text/FillMessage.h"

namespace vorn::text {

std::string FillAll(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string filled;
    auto next = values.begin();
    std::size_t at = 0;
    while (true) {
        const std::size_t marker = pattern.find("%s", at);
        if (marker == std::string_view::npos || next == values.end()) {
            filled.append(pattern.substr(at));
            return filled;
        }
        filled.append(pattern.substr(at, marker - at)).append(*next++);
        // Steps over both characters of the marker: in "a%sb" the search resumes at 3.
        at = marker + 2;
    }
}

} // namespace vorn::text
