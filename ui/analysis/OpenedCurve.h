#pragma once

#include "analysis/MeasuredCurve.h"

#include <QString>

namespace vorn {

// A curve as read, and the file it came from.
struct OpenedCurve {
    analysis::MeasuredCurve curve;
    QString path;
};

} // namespace vorn
