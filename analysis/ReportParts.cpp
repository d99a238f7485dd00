/*
 * Turns the numbers, warnings and table cells of the reports into text or JSON. The number helpers
 * share one rule: a value that is missing, infinite or NaN becomes null in JSON, an empty CSV
 * field or "-" in text. Table rows are built from padded cells, and the blanks this leaves at line
 * ends are removed in a last pass over the whole text.
 */
#include "analysis/ReportParts.h"

#include "text/ShortestNumber.h"

#include <cmath>
#include <cstdio>

namespace vorn::analysis {

Json JsonNumber(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) {
        return nullptr;
    }
    return *value;
}

std::string CsvNumber(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) {
        return "";
    }
    return text::ShortestText(*value);
}

std::string Printf(const char* format, double value) {
    char buffer[64];
    // snprintf writes at most 63 characters and the closing null, so the format must give a short
    // text.
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string TextNumber(std::optional<double> value, const char* format) {
    return value && std::isfinite(*value) ? Printf(format, *value) : "-";
}

std::string WithSigma(double value, std::optional<double> sigma) {
    return TextNumber(value) + " ± " + TextNumber(sigma, "%.2g");
}

std::string Padded(std::string text, std::size_t width) {
    // The ± sign takes two bytes in UTF-8 and one column on screen.
    const std::size_t columns = text.size() - (text.find("±") != std::string::npos ? 1 : 0);
    // "1 ± 2" has 6 bytes but 5 columns, so a width of 8 adds three blanks. Text as wide as the
    // column or wider comes back uncut.
    if (columns < width) {
        text.append(width - columns, ' ');
    }
    return text;
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

std::string WithoutTrailingBlanks(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::size_t last = end;
        while (last > start && text[last - 1] == ' ') {
            --last;
        }
        out.append(text, start, last - start);
        if (end < text.size()) {
            out += '\n';
        }
        // After a last line without a line end, start becomes size + 1 and the loop stops.
        start = end + 1;
    }
    return out;
}

Json JsonWarnings(const std::vector<FitWarning>& warnings) {
    Json list = Json::array();
    for (const FitWarning& w : warnings) {
        Json item;
        item["peak"] = w.peak ? Json(*w.peak) : Json(nullptr);
        item["code"] = WarningCodeName(w.code);
        item["message"] = w.message;
        list.push_back(item);
    }
    return list;
}

} // namespace vorn::analysis
