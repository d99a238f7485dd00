#include "analysis/SolverLog.h"

#include <glog/logging.h>

namespace vorn::analysis {

void QuietSolverLog() {
    // Only fatal errors, which end the process anyway, still reach standard error.
    FLAGS_minloglevel = google::GLOG_FATAL;
    FLAGS_logtostderr = false;
    FLAGS_stderrthreshold = google::GLOG_FATAL;
}

} // namespace vorn::analysis
