#pragma once

#include "analysis/MeasuredCurve.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::analysis {

// What a reader of an instrument's sequence file found: the TL records that hold points, as
// curves in the order of the file, and how many records it walked through, so that a file
// without a curve can be refused with a message that says why.
struct InstrumentSequence {
    std::vector<MeasuredCurve> curves;
    // Every record of the file, TL or not.
    std::size_t records = 0;
    // TL records without a single point, which the readers skip: the reader's software writes
    // them for a measurement that was stopped before its first channel, and they hold nothing
    // to fit.
    std::size_t emptyTlRecords = 0;
};

// Throws EAnalysisError with messages::InstrumentRecord: the file, the record's 1-based number
// in the file, the offset of its first byte and `what` is wrong with it.
[[noreturn]] void FailRecord(std::string_view fileName, std::size_t record, std::size_t offset,
                             const std::string& what);

// "#3" for the third record of a file.
std::string RecordName(std::size_t record);

// What the file says of a record, as pairs of a label and a value, joined as "位置 1, ラン 2";
// a label whose value is empty is left out.
std::string JoinDescription(std::initializer_list<std::pair<std::string_view, std::string>> fields);

} // namespace vorn::analysis
