#pragma once

namespace vorn::analysis {

// Ceres reports through glog, which writes warnings to standard error unless told otherwise.
// A front end calls this once at start-up, before any fit: glog's threshold is process-wide
// state, set at the program's boundary like the decimal separator.
void QuietSolverLog();

} // namespace vorn::analysis
