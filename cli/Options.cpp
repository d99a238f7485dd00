/*
 * Turns the command line into an Options value or an error text, and builds the help from the same
 * defaults. DefaultTexts supplies the starting field texts, and ParseOptions then overwrites them
 * from the arguments through the ValueOptions table. Values stay texts here: nothing checks that
 * they are numbers, so a malformed one passes this stage.
 */
#include "cli/Options.h"

#include <algorithm>
#include <string_view>

namespace vorn::cli {

const char* const SynopsisText =
    "usage: vorn-cli [--nt T] [--et T] [--nu T] [--t0 T] [--tend T] [--beta T] [--area T]\n"
    "                [--step T] [-o FILE] [--csv] [--no-peak] [-h] [--version]\n";

namespace {

struct ValueOption {
    std::string_view name;
    std::optional<Field> field; // none for -o
};

// Both spellings of the output option carry no field, and ParseOptions takes a match without a
// field as the output file. Another option that sets no field would need its own distinction
// there.
constexpr ValueOption ValueOptions[] = {
    {"--nt", Field::TrapDensity},
    {"--et", Field::ActivationEnergy},
    {"--nu", Field::EscapeFrequency},
    {"--t0", Field::StartTemperature},
    {"--tend", Field::EndTemperature},
    {"--beta", Field::HeatingRate},
    {"--area", Field::Area},
    {"--step", Field::IntegrationStep},
    {"-o", std::nullopt},
    {"--output", std::nullopt},
};

} // namespace

FieldTexts<std::string> DefaultTexts(char decimalSeparator) {
    FieldTexts<std::string> texts;
    for (std::size_t i = 0; i < FieldCount; ++i) {
        texts.texts[i] = DefaultParameterTexts.texts[i];
        // Replaces every point in the text, so with ',' a default of "0.8" becomes "0,8"; with '.'
        // nothing changes.
        std::replace(texts.texts[i].begin(), texts.texts[i].end(), '.', decimalSeparator);
    }
    return texts;
}

std::string HelpText(char decimalSeparator) {
    const FieldTexts<std::string> d = DefaultTexts(decimalSeparator);
    // Callers pad both texts with blanks to a fixed width, which is what keeps the default values
    // in one column.
    const auto line = [](const char* option, const char* what, const std::string& value) {
        return std::string("  ") + option + what + "(default " + value + ")\n";
    };
    return "Computes the thermally stimulated discharge current of one trap level at every kelvin\n"
           "from T0 to Tend and prints the parameter lines, one line per temperature and the "
           "peak.\n"
           "\n" +
           line("--nt T     ", "trap surface density Nt, cm^-2   ", d[Field::TrapDensity]) +
           line("--et T     ", "activation energy Et, eV         ", d[Field::ActivationEnergy]) +
           line("--nu T     ", "escape frequency, Hz             ", d[Field::EscapeFrequency]) +
           line("--t0 T     ", "start temperature T0, K          ", d[Field::StartTemperature]) +
           line("--tend T   ", "end temperature Tend, K          ", d[Field::EndTemperature]) +
           line("--beta T   ", "heating rate, K/min              ", d[Field::HeatingRate]) +
           line("--area T   ", "electrode area S, mm^2           ", d[Field::Area]) +
           line("--step T   ", "integration step h, K            ", d[Field::IntegrationStep]) +
           "  -o FILE    save the results to FILE (Shift-JIS, CR LF) instead of printing them;\n"
           "             FILE '-' writes that form to standard output\n"
           "  --csv      print temperature_K,current_nA rows instead of the listing\n"
           "  --no-peak  leave out the peak report\n"
           "  -h, --help     show this help\n"
           "  --version      show the version\n"
           "\n"
           "Numbers are read as in the window: blanks around them are allowed, the decimal "
           "separator\n"
           "is that of the user's locale.\n";
}

// Scans from left to right, so a repeated option keeps its last value. The first error ends the
// scan and drops everything gathered, even after --help: "--help --bogus" is a usage error.
ParseResult ParseOptions(const std::vector<std::string>& arguments, char decimalSeparator) {
    Options options;
    // Filled before the scan, so a field whose option is absent keeps its default.
    options.texts = DefaultTexts(decimalSeparator);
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
                // Checked before the index moves on. The next argument is then taken whatever it
                // looks like, which lets "-o -" through, but also makes "--nt --csv" store "--csv"
                // as the field text.
                if (i + 1 >= arguments.size()) {
                    return {std::nullopt, "option " + argument + " needs a value"};
                }
                value = arguments[++i];
                break;
            }
            // The joined form. For "--nt=5" the name has 4 characters, index 4 holds '=' and the
            // value starts at 5; "--nt=" gives an empty value. The size test keeps the index
            // inside the text, and "--ntx" does not match.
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
        if (matched->field) {
            options.texts[*matched->field] = *value;
        } else {
            options.outputFile = *value;
        }
    }
    return {options, ""};
}

} // namespace vorn::cli
