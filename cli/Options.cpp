#include "cli/Options.h"

#include <string_view>

namespace vorn::cli {

const char* const SynopsisText =
    "usage: vorn-cli [--nt T] [--et T] [--nu T] [--t0 T] [--tend T] [--beta T] [--area T]\n"
    "                [--step T] [-o FILE] [--csv] [--no-peak] [-h] [--version]\n";

const char* const HelpText =
    "Computes the thermally stimulated discharge current of one trap level at every kelvin\n"
    "from T0 to Tend and prints the parameter lines, one line per temperature and the peak.\n"
    "\n"
    "  --nt T     trap surface density Nt, cm^-2   (default 1e13)\n"
    "  --et T     activation energy Et, eV         (default 0.8)\n"
    "  --nu T     escape frequency, Hz             (default 1e8)\n"
    "  --t0 T     start temperature T0, K          (default 200)\n"
    "  --tend T   end temperature Tend, K          (default 400)\n"
    "  --beta T   heating rate, K/min              (default 2)\n"
    "  --area T   electrode area S, mm^2           (default 1)\n"
    "  --step T   integration step h, K            (default 0.1)\n"
    "  -o FILE    save the results to FILE (Shift-JIS, CR LF) instead of printing them\n"
    "  --csv      print temperature_K,current_nA rows instead of the listing\n"
    "  --no-peak  leave out the peak report\n"
    "  -h, --help     show this help\n"
    "  --version      show the version\n"
    "\n"
    "Numbers are read as in the window: blanks around them are allowed, the decimal separator\n"
    "is that of the user's locale.\n";

namespace {

struct ValueOption {
    std::string_view name;
    int field; // index into the texts, or -1 for -o
};

constexpr ValueOption ValueOptions[] = {
    {"--nt", 0},   {"--et", 1},   {"--nu", 2},   {"--t0", 3}, {"--tend", 4},
    {"--beta", 5}, {"--area", 6}, {"--step", 7}, {"-o", -1},  {"--output", -1},
};

} // namespace

ParameterTexts Options::ParameterTextsView() const {
    ParameterTexts view;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        view[i] = texts[i];
    }
    return view;
}

ParseResult ParseOptions(const std::vector<std::string>& arguments) {
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-h" || argument == "--help") {
            options.help = true;
            continue;
        }
        if (argument == "--version") {
            options.version = true;
            continue;
        }
        if (argument == "--csv") {
            options.csv = true;
            continue;
        }
        if (argument == "--no-peak") {
            options.peakReport = false;
            continue;
        }
        const ValueOption* matched = nullptr;
        std::optional<std::string> value;
        for (const ValueOption& option : ValueOptions) {
            if (argument == option.name) {
                matched = &option;
                if (i + 1 >= arguments.size()) {
                    return {std::nullopt, "option " + argument + " needs a value"};
                }
                value = arguments[++i];
                break;
            }
            if (argument.starts_with(option.name) && argument.size() > option.name.size() &&
                argument[option.name.size()] == '=') {
                matched = &option;
                value = argument.substr(option.name.size() + 1);
                break;
            }
        }
        if (matched == nullptr) {
            return {std::nullopt, "unknown argument: " + argument};
        }
        if (matched->field < 0) {
            options.outputFile = *value;
        } else {
            options.texts[matched->field] = *value;
        }
    }
    return {options, ""};
}

} // namespace vorn::cli
