/*
 * Builds the texts that identify a sequence file's record: the exception for a faulty one, its
 * short name and its joined description.
 */
#include "analysis/read/InstrumentSequence.h"

#include "analysis/AnalysisError.h"
#include "analysis/Messages.h"

namespace vorn::analysis {

void FailRecord(std::string_view fileName, std::size_t record, std::size_t offset,
                const std::string& what) {
    // The record number goes in as given, so callers must already count from 1.
    throw EAnalysisError(
        messages::FillAll(messages::InstrumentRecord,
                          {fileName, std::to_string(record), std::to_string(offset), what}));
}

std::string RecordName(std::size_t record) {
    std::string name(1, '#');
    name += std::to_string(record);
    return name;
}

std::string
JoinDescription(std::initializer_list<std::pair<std::string_view, std::string>> fields) {
    std::string description;
    for (const auto& [label, value] : fields) {
        if (value.empty()) {
            continue;
        }
        // Tests the text so far, not the field's position, so an empty first value leaves no
        // leading comma: {"a", ""}, {"b", "2"} gives "b 2".
        if (!description.empty()) {
            description += ", ";
        }
        description.append(label).append(" ").append(value);
    }
    return description;
}

} // namespace vorn::analysis
