#include "calc/Exponential.h"

#include <cmath>
#include <limits>

namespace vorn {

void Exponential::Report() {
    if (!reported_) {
        reported_ = true;
        if (report_) {
            report_();
        }
    }
}

Extended Exponential::Value(double x) {
    if (x >= OverflowThreshold) {
        return std::numeric_limits<Extended>::infinity();
    }
    if (x <= UnderflowThreshold) {
        return 0;
    }
    // glibc's expl works in the x87 unit with extra internal precision: its result is within one
    // unit in the last place of the extended format.
    return std::exp(static_cast<Extended>(x));
}

} // namespace vorn
