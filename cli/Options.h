#pragma once

#include "calc/Parameters.h"

#include <optional>
#include <string>
#include <vector>

namespace vorn::cli {

// The form's default texts as a user of this locale would type them: the decimal point of "0.8"
// and "0.1" becomes the locale's separator, so the defaults read as numbers under every locale.
FieldTexts<std::string> DefaultTexts(char decimalSeparator);

struct Options {
    // The eight field texts, as a user would type them into the window.
    FieldTexts<std::string> texts;
    // -o FILE; "-" is standard output.
    std::optional<std::string> outputFile;
    bool csv = false;
    bool peakReport = true;
    bool help = false;
    bool version = false;
};

struct ParseResult {
    std::optional<Options> options; // empty on a usage error
    std::string error;
};

ParseResult ParseOptions(const std::vector<std::string>& arguments, char decimalSeparator = '.');

// The two usage lines, shown after a usage error.
extern const char* const SynopsisText;
// The whole help, with the defaults written with the locale's decimal separator.
std::string HelpText(char decimalSeparator);

} // namespace vorn::cli
