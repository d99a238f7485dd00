#include "cli/FitOptions.h"

#include "analysis/PeakFields.h"
#include "analysis/SettingNames.h"
#include "calc/Exception.h"
#include "calc/TextToNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string_view>

namespace vorn::cli {

const char* const FitSynopsisText =
    "usage: vorn-cli fit FILE... [--series LIST]\n"
    "                [--method each|heating-rate|global|windowing|bucci|distribution]\n"
    "                [--nu HZ | --compensation TC,TAU] [--regularisation gcv|l-curve]\n"
    "                [--loss-temperatures T1,T2,...] [--table NAME]\n"
    "                [--peaks N|auto] [--max-peaks N] [--beta T] [--area T]\n"
    "                [--unit nA|pA|uA|A|counts] [--celsius] [--columns I,J]\n"
    "                [--background auto|none|constant|linear|exponential] [--kinetics K|auto]\n"
    "                [--robust] [--weights none|poisson] [--sign auto|keep|flip]\n"
    "                [--range T1,T2] [--start T1,T2,...] [--fix K:P=V,...]\n"
    "                [--format text|json|csv] [--components FILE] [--strict] [-h]\n";

const char* const FitHelpText =
    "Reads a measured TSDC or TL curve (two columns: temperature, current or counts) and\n"
    "deconvolves it into peaks of first-order kinetics, or of the kinetics chosen. Several\n"
    "files, folders (each file in them) and TL/OSL readers' sequence files (.bin, .binx,\n"
    "version 3-8, and .xsyg: a curve per TL record) are fitted as one series.\n"
    "\n"
    "  --series LIST       the curves of a list file, one per line: file,beta_K_min[,area_mm2]\n"
    "                      (a file relative to the list's folder); a first line may name the\n"
    "                      columns: file, beta_K_min, area_mm2, tp_K, td_K, field_V_m (a thermal\n"
    "                      window's poling temperature, the temperature the field is removed at\n"
    "                      and the poling field)\n"
    "  --method M          each (default): every curve on its own, in parallel; heating-rate:\n"
    "                      E and nu of each peak from ln(Tm^2/beta) against 1/Tm over 3 or more\n"
    "                      heating rates; global: all curves fitted at once, E, nu and the\n"
    "                      kinetics' parameter of each peak shared; windowing: each curve a\n"
    "                      thermal window, one Debye relaxation (--peaks N where a window holds\n"
    "                      more), its tau0, E and Eyring's dH and dS, the windows' relaxation\n"
    "                      map and compensation point and, with field_V_m, each window's\n"
    "                      delta epsilon and the Debye loss; bucci: each curve's relaxation map\n"
    "                      tau(T) = P(T)/I(T) and its Arrhenius line; distribution: a "
    "distribution\n"
    "                      of activation energies of each curve without an assumed shape\n"
    "  --nu HZ             distribution: the frequency every level has (default: that of the\n"
    "                      curve's fit of one first-order peak)\n"
    "  --compensation TC,TAU\n"
    "                      distribution: the levels obey the compensation law, tau0 =\n"
    "                      TAU exp(-E/(k TC)), TC in K and TAU in s\n"
    "  --regularisation R  distribution: gcv (default), generalised cross-validation, or\n"
    "                      l-curve, the corner of the L-curve, chooses the regularisation\n"
    "  --loss-temperatures T1,T2,...\n"
    "                      windowing, bucci: the temperatures (K) of the Debye loss (default:\n"
    "                      each relaxation's Tm)\n"
    "  --table NAME        the table --format csv writes of a series: curves (the peaks of\n"
    "                      each curve), windows, compensation, map, loss or distribution\n"
    "                      (default: windows for windowing, map for bucci, distribution for\n"
    "                      distribution, else curves)\n"
    "  --peaks N|auto      number of peaks, 1-13, or auto: fit 1..max-peaks, keep the best BIC\n"
    "                      (default auto)\n"
    "  --max-peaks N       largest count tried by --peaks auto (default 8)\n"
    "  --beta T            heating rate, K/min (default: the list's, the saved file's or the\n"
    "                      record's, else 2)\n"
    "  --area T            electrode area S, mm^2 (default: the saved file's, else 1)\n"
    "  --unit U            unit of the values: nA, pA, uA, A or counts (default: the file's,\n"
    "                      counts for a sequence file's TL records and nA for a saved\n"
    "                      calculation, else nA)\n"
    "  --celsius           temperatures are in degrees Celsius\n"
    "  --columns I,J       temperature and value columns, counted from 1\n"
    "                      (default: the first two numeric columns)\n"
    "  --background B      auto, none, constant, linear or exponential (a + b exp(T/c));\n"
    "                      auto (none or exponential, by BIC) with --peaks auto, else none\n"
    "  --kinetics K        each peak's kinetics: first (default; a glow curve in counts with\n"
    "                      --peaks auto is searched in general order too); general (order b in\n"
    "                      (1, 3]); mixed (mixing alpha in (0, 1)); otor (one trap, one\n"
    "                      recombination centre, retrapping ratio R); gaussian or exponential\n"
    "                      (first-order traps of energies spread about E by sigmaE, or above E\n"
    "                      with scale sigmaE); a list, one per peak in the order of their\n"
    "                      temperatures (first,otor,first; it sets the peak count); or auto:\n"
    "                      each peak's kinetics chosen by BIC. --order is the same option\n"
    "  --robust            soft-L1 loss, for data with spikes\n"
    "  --weights W         poisson: Poisson maximum likelihood; none: least squares (default:\n"
    "                      least squares for currents; for counts Poisson where its fit\n"
    "                      reaches the curve's noise measured without a model, else least\n"
    "                      squares)\n"
    "  --sign S            auto (default): fit -I when the curve is negative (its most negative\n"
    "                      value over 3 times its largest positive one, and a negative sum;\n"
    "                      never for counts); keep: fit the values as read; flip: fit -I\n"
    "  --range T1,T2       fit only the points from T1 to T2 (either may be left empty: ,480\n"
    "                      or 320,), in K or with --celsius in degrees Celsius; the model still\n"
    "                      starts at the first temperature of the file\n"
    "  --start T1,T2,...   peak temperatures to start from, K\n"
    "  --fix K:P=V,...     hold parameter P (Tm, Im, E, b, alpha, R or sigmaE) of peak K at V,\n"
    "                      e.g. 2:E=1.48,1:R=0.1\n"
    "  --format F          text (default), json or csv (the peak table)\n"
    "  --components FILE   write temperature_K,measured,fit,peak1,...[,background] to FILE;\n"
    "                      with FILE -, to standard output instead of the report\n"
    "  --strict            end with exit status 3 when the fit has any warning\n"
    "  -h, --help          show this help\n"
    "\n"
    "FILE - reads the curve from standard input. The fit's warnings (a peak the data do not\n"
    "determine, points put in order, ...) are in the report and on standard error.\n"
    "\n"
    "Exit status: 0 success, 1 a file that cannot be read or written or a fit that fails,\n"
    "2 a usage error, including settings the curve does not allow (such as a start outside\n"
    "its temperatures or a held value of a peak that is not fitted), 3 with --strict a fit\n"
    "that has warnings (the report is written all the same).\n";

namespace {

std::optional<double> Number(const std::string& text) {
    try {
        return TextToNumber(text);
    } catch (const Exception&) {
        return std::nullopt;
    }
}

std::optional<int> WholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::vector<std::string> SplitAtCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(',', start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

template <typename T>
std::optional<T> Choice(const std::string& text, const std::map<std::string, T>& choices) {
    const auto found = choices.find(text);
    return found == choices.end() ? std::nullopt : std::optional<T>(found->second);
}

// Each option's reader: the empty text on success, else what is wrong with the value.
using Reader = std::function<std::string(const std::string&, FitOptions&)>;

std::string ReadPeaks(const std::string& value, FitOptions& o) {
    if (value == "auto") {
        o.fit.peakCount.reset();
        return "";
    }
    const auto count = WholeNumber(value);
    if (!count || *count < 1 || *count > analysis::MaxPeakCount) {
        return "takes a whole number from 1 to 13 or auto";
    }
    o.fit.peakCount = *count;
    return "";
}

std::string ReadMaxPeaks(const std::string& value, FitOptions& o) {
    const auto count = WholeNumber(value);
    if (!count || *count < 1 || *count > analysis::MaxPeakCount) {
        return "takes a whole number from 1 to 13";
    }
    o.fit.maxPeaks = *count;
    return "";
}

std::string ReadPositive(const std::string& value, std::optional<double>& target) {
    const auto number = Number(value);
    if (!number || !(*number > 0)) {
        return "takes a positive number";
    }
    target = *number;
    return "";
}

std::string ReadColumns(const std::string& value, FitOptions& o) {
    const std::vector<std::string> parts = SplitAtCommas(value);
    if (parts.size() != 2) {
        return "takes two column numbers, I,J";
    }
    const auto t = WholeNumber(parts[0]);
    const auto v = WholeNumber(parts[1]);
    if (!t || !v || *t < 1 || *v < 1 || *t == *v) {
        return "takes two different column numbers from 1, I,J";
    }
    o.read.temperatureColumn = *t;
    o.read.valueColumn = *v;
    return "";
}

// Two ends, either of which may be empty; with --celsius converted after every option is read.
std::string ReadRange(const std::string& value, FitOptions& o) {
    const std::vector<std::string> parts = SplitAtCommas(value);
    const char* usage = "takes two temperatures T1,T2, either of them empty";
    if (parts.size() != 2 || (parts[0].empty() && parts[1].empty())) {
        return usage;
    }
    analysis::FitRange range;
    for (std::size_t i = 0; i < 2; ++i) {
        if (parts[i].empty()) {
            continue;
        }
        const auto t = Number(parts[i]);
        if (!t) {
            return usage;
        }
        (i == 0 ? range.lower : range.upper) = *t;
    }
    o.fit.fitRange = range;
    return "";
}

std::string ReadStarts(const std::string& value, FitOptions& o) {
    o.fit.startTemperatures.clear();
    for (const std::string& part : SplitAtCommas(value)) {
        const auto t = Number(part);
        if (!t || !(*t > 0)) {
            return "takes positive temperatures in K, T1,T2,...";
        }
        o.fit.startTemperatures.push_back(*t);
    }
    return "";
}

// The items of a --fix list. An item starts with "K:", so a comma followed by anything else is
// the decimal comma of a locale that has one ("1:E=0,75,2:Tm=400").
std::vector<std::string> FixedItems(const std::string& text) {
    std::vector<std::string> items;
    for (const std::string& part : SplitAtCommas(text)) {
        const std::size_t colon = part.find(':');
        const bool startsAnItem = colon != std::string::npos && colon > 0 &&
                                  WholeNumber(std::string_view(part).substr(0, colon)).has_value();
        if (items.empty() || startsAnItem) {
            items.push_back(part);
        } else {
            items.back() += "," + part;
        }
    }
    return items;
}

constexpr const char* FixedForm = "takes K:P=V,... with P one of Tm, Im, E, b, alpha, R, sigmaE";

std::string ReadFixed(const std::string& value, FitOptions& o) {
    for (const std::string& part : FixedItems(value)) {
        const std::size_t colon = part.find(':');
        const std::size_t equals = part.find('=');
        if (colon == std::string::npos || equals == std::string::npos || equals < colon) {
            return FixedForm;
        }
        const auto peak = WholeNumber(std::string_view(part).substr(0, colon));
        const auto quantity =
            analysis::HeldNamed(std::string_view(part).substr(colon + 1, equals - colon - 1));
        const auto number = Number(part.substr(equals + 1));
        if (!peak || *peak < 1 || !quantity || !number) {
            return FixedForm;
        }
        // The solver cannot hold one parameter at two values; it would abort.
        for (const analysis::FixedParameter& held : o.fit.fixed) {
            if (held.peak == *peak && held.quantity == *quantity) {
                return "names " + part.substr(0, equals) + " twice";
            }
        }
        o.fit.fixed.push_back({*peak, *quantity, *number});
    }
    return "";
}

// A reader for an option whose value is one of a setting's names (analysis/SettingNames.h),
// stored through `field`.
template <typename Setting, typename Field> Reader SettingReader(Field field) {
    return [field](const std::string& value, FitOptions& o) -> std::string {
        const auto chosen = analysis::ValueNamed<Setting>(value);
        if (!chosen) {
            return "takes " + analysis::NameChoices<Setting>();
        }
        field(o) = *chosen;
        return "";
    };
}

std::string ReadBackground(const std::string& value, FitOptions& o) {
    o.backgroundGiven = true;
    if (value == "auto") {
        o.fit.background.reset();
        return "";
    }
    const auto background = analysis::ValueNamed<analysis::Background>(value);
    if (!background) {
        return "takes auto, " + analysis::NameChoices<analysis::Background>();
    }
    o.fit.background = *background;
    return "";
}

// One kinetics for every peak, one per peak separated by commas, or auto.
std::string ReadKinetics(const std::string& value, FitOptions& o) {
    o.fit.peakKinetics.clear();
    o.fit.kineticsGiven = true;
    o.fit.automaticKinetics = value == "auto";
    if (o.fit.automaticKinetics) {
        o.fit.kinetics = analysis::Kinetics::FirstOrder;
        return "";
    }
    std::vector<analysis::Kinetics> kinetics;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = value.find(',', start);
        const auto chosen = analysis::ValueNamed<analysis::Kinetics>(
            std::string_view(value).substr(start, comma - start));
        if (!chosen) {
            return "takes auto, " + analysis::NameChoices<analysis::Kinetics>() +
                   ", or one of them per peak separated by commas";
        }
        kinetics.push_back(*chosen);
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    if (kinetics.size() == 1) {
        o.fit.kinetics = kinetics.front();
    } else {
        o.fit.kinetics = analysis::Kinetics::FirstOrder;
        o.fit.peakKinetics = std::move(kinetics);
    }
    return "";
}

std::string ReadFormat(const std::string& value, FitOptions& o) {
    static const std::map<std::string, ReportFormat> formats = {
        {"text", ReportFormat::Text},
        {"json", ReportFormat::Json},
        {"csv", ReportFormat::Csv},
    };
    const auto format = Choice(value, formats);
    if (!format) {
        return "takes text, json or csv";
    }
    o.format = *format;
    return "";
}

std::string ReadMethod(const std::string& value, FitOptions& o) {
    static const std::map<std::string, analysis::SeriesMethod> methods = {
        {"each", analysis::SeriesMethod::EachCurve},
        {"heating-rate", analysis::SeriesMethod::HeatingRate},
        {"global", analysis::SeriesMethod::Global},
        {"windowing", analysis::SeriesMethod::Windowing},
        {"bucci", analysis::SeriesMethod::Bucci},
        {"distribution", analysis::SeriesMethod::Distribution},
    };
    const auto method = methods.find(value);
    if (method == methods.end()) {
        return "takes each, heating-rate, global, windowing, bucci or distribution";
    }
    o.method = method->second;
    return "";
}

std::string ReadCompensation(const std::string& value, FitOptions& o) {
    const std::vector<std::string> parts = SplitAtCommas(value);
    const auto tc = parts.size() == 2 ? Number(parts[0]) : std::nullopt;
    const auto tau = parts.size() == 2 ? Number(parts[1]) : std::nullopt;
    if (!tc || !tau || !(*tc > 0) || !(*tau > 0) || !std::isfinite(*tc) || !std::isfinite(*tau)) {
        return "takes two positive numbers TC,TAU (K, s)";
    }
    o.relaxation.compensationTemperature = *tc;
    o.relaxation.compensationTime = *tau;
    return "";
}

std::string ReadRegularisation(const std::string& value, FitOptions& o) {
    static const std::map<std::string, analysis::Regularisation> choices = {
        {"gcv", analysis::Regularisation::Gcv},
        {"l-curve", analysis::Regularisation::LCurve},
    };
    const auto choice = Choice(value, choices);
    if (!choice) {
        return "takes gcv or l-curve";
    }
    o.relaxation.regularisation = *choice;
    return "";
}

std::string ReadLossTemperatures(const std::string& value, FitOptions& o) {
    o.relaxation.lossTemperatures.clear();
    for (const std::string& part : SplitAtCommas(value)) {
        const auto t = Number(part);
        if (!t || !(*t > 0) || !std::isfinite(*t)) {
            return "takes positive temperatures in K, T1,T2,...";
        }
        o.relaxation.lossTemperatures.push_back(*t);
    }
    return "";
}

std::string ReadTable(const std::string& value, FitOptions& o) {
    static const std::map<std::string, analysis::SeriesTable> tables = {
        {"curves", analysis::SeriesTable::Curves},
        {"windows", analysis::SeriesTable::Windows},
        {"compensation", analysis::SeriesTable::Compensation},
        {"map", analysis::SeriesTable::RelaxationMap},
        {"loss", analysis::SeriesTable::Loss},
        {"distribution", analysis::SeriesTable::Distribution},
    };
    const auto table = Choice(value, tables);
    if (!table) {
        return "takes curves, windows, compensation, map, loss or distribution";
    }
    o.table = *table;
    return "";
}

// An option of a relaxation method that the method chosen does not have: what is wrong, or the
// empty text.
std::string OptionsTheMethodLacks(const FitOptions& o, const std::set<std::string>& given) {
    using analysis::SeriesMethod;
    const bool distribution = o.method == SeriesMethod::Distribution;
    const bool relaxation = o.method == SeriesMethod::Windowing || o.method == SeriesMethod::Bucci;
    for (const char* option : {"--nu", "--compensation", "--regularisation"}) {
        if (given.contains(option) && !distribution) {
            return std::string("option ") + option + " needs --method distribution";
        }
    }
    if (given.contains("--nu") && given.contains("--compensation")) {
        return "options --nu and --compensation cannot be used together";
    }
    if (given.contains("--loss-temperatures") && !relaxation) {
        return "option --loss-temperatures needs --method windowing or bucci";
    }
    if (o.table && *o.table != analysis::SeriesTable::Curves) {
        using analysis::SeriesTable;
        const bool has = *o.table == SeriesTable::Windows ? o.method == SeriesMethod::Windowing
                         : *o.table == SeriesTable::Distribution ? distribution
                                                                 : relaxation;
        if (!has) {
            return "option --table: the method has no such table";
        }
    }
    return "";
}

const std::map<std::string, Reader>& Readers() {
    static const std::map<std::string, Reader> readers = {
        {"--peaks", ReadPeaks},
        {"--max-peaks", ReadMaxPeaks},
        {"--beta",
         [](const std::string& v, FitOptions& o) { return ReadPositive(v, o.fit.heatingRate); }},
        {"--area", [](const std::string& v, FitOptions& o) { return ReadPositive(v, o.fit.area); }},
        {"--columns", ReadColumns},
        {"--start", ReadStarts},
        {"--range", ReadRange},
        {"--fix", ReadFixed},
        {"--components",
         [](const std::string& v, FitOptions& o) {
             o.componentsFile = v;
             return std::string();
         }},
        {"--unit",
         SettingReader<analysis::CurrentUnit>([](FitOptions & o) -> auto& { return o.fit.unit; })},
        {"--background", ReadBackground},
        {"--kinetics", ReadKinetics},
        {"--order", ReadKinetics},
        {"--weights", SettingReader<analysis::Likelihood>(
                          [](FitOptions & o) -> auto& { return o.fit.likelihood; })},
        {"--sign",
         SettingReader<analysis::ValueSign>([](FitOptions & o) -> auto& { return o.fit.sign; })},
        {"--format", ReadFormat},
        {"--series",
         [](const std::string& v, FitOptions& o) {
             o.seriesList = v;
             return std::string();
         }},
        {"--method", ReadMethod},
        {"--nu", [](const std::string& v,
                    FitOptions& o) { return ReadPositive(v, o.relaxation.heldFrequency); }},
        {"--compensation", ReadCompensation},
        {"--regularisation", ReadRegularisation},
        {"--loss-temperatures", ReadLossTemperatures},
        {"--table", ReadTable},
    };
    return readers;
}

} // namespace

FitParseResult ParseFitOptions(const std::vector<std::string>& arguments) {
    FitOptions options;
    std::set<std::string> given;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-h" || argument == "--help") {
            options.help = true;
            continue;
        }
        if (argument == "--celsius") {
            options.read.celsius = true;
            continue;
        }
        if (argument == "--robust") {
            options.fit.robust = true;
            continue;
        }
        if (argument == "--strict") {
            options.strict = true;
            continue;
        }
        if (!argument.starts_with("-") || argument == "-") {
            options.files.push_back(argument);
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const auto reader = Readers().find(name);
        if (reader == Readers().end()) {
            return {std::nullopt, "unknown argument: " + argument};
        }
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            return {std::nullopt, "option " + name + " needs a value"};
        }
        if (const std::string problem = reader->second(value, options); !problem.empty()) {
            return {std::nullopt, "option " + name + " " + problem + ": " + value};
        }
        given.insert(name);
    }
    if (const std::string lacking = OptionsTheMethodLacks(options, given); !lacking.empty()) {
        return {std::nullopt, lacking};
    }
    if (options.files.empty() && !options.seriesList && !options.help) {
        return {std::nullopt, "no file given"};
    }
    const bool fromInput =
        std::find(options.files.begin(), options.files.end(), "-") != options.files.end();
    if (fromInput && (options.files.size() > 1 || options.seriesList)) {
        return {std::nullopt, "FILE - cannot be read with other files"};
    }
    if (fromInput && options.componentsFile == "-") {
        return {std::nullopt, "FILE - and --components - cannot be used together"};
    }
    // An automatic count chooses the background too, unless the user chose it.
    if (!options.backgroundGiven) {
        options.fit.background =
            options.fit.peakCount ? std::optional(analysis::Background::None) : std::nullopt;
    }
    if (options.read.celsius) {
        for (std::optional<double>* end :
             {&options.fit.fitRange.lower, &options.fit.fitRange.upper}) {
            if (*end) {
                **end += analysis::CelsiusZero;
            }
        }
    }
    options.file = options.files.empty() ? "" : options.files.front();
    return {options, ""};
}

} // namespace vorn::cli
