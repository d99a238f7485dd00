#pragma once

#include "calc/Parameters.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace vorn::cli {

struct Options {
    static std::array<std::string, 8> DefaultTexts() {
        std::array<std::string, 8> texts;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            texts[i] = DefaultParameterTexts[i];
        }
        return texts;
    }

    // The eight field texts, as a user would type them into the window.
    std::array<std::string, 8> texts = DefaultTexts();
    std::optional<std::string> outputFile;
    bool csv = false;
    bool peakReport = true;
    bool help = false;
    bool version = false;

    ParameterTexts ParameterTextsView() const;
};

struct ParseResult {
    std::optional<Options> options; // empty on a usage error
    std::string error;
};

ParseResult ParseOptions(const std::vector<std::string>& arguments);

// The two usage lines, shown after a usage error; the whole help for --help.
extern const char* const SynopsisText;
extern const char* const HelpText;

} // namespace vorn::cli
