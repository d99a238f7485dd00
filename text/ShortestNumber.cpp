#include "text/ShortestNumber.h"

#include <charconv>

namespace vorn::text {

void AppendShortest(std::string& out, double value) {
    // std::to_chars without a precision gives the shortest round trip; 32 bytes hold the longest
    // ("-2.2250738585072014e-308" is 24).
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

std::string ShortestText(double value) {
    std::string text;
    AppendShortest(text, value);
    return text;
}

} // namespace vorn::text
