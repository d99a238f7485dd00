#pragma once

#include <string>

namespace vorn::text {

// The shortest decimal text that reads back to the same double ("0.1", "1e+22", "inf"), in the
// C locale whatever the user's: for files and messages that machines read back.
std::string ShortestText(double value);
void AppendShortest(std::string& out, double value);

} // namespace vorn::text
