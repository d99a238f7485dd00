#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vorn::text {

// `pattern` with its "%s" replaced by `values`, in order, in one pass: a value that itself holds
// "%s" (a file name such as "run%s.csv") stays as it is and takes nothing of the values after it.
// Markers beyond the values stay; values beyond the markers are dropped.
std::string FillAll(std::string_view pattern, std::initializer_list<std::string_view> values);

} // namespace vorn::text
