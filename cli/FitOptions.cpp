/*
 * Turns the arguments after "fit" into a FitOptions, or into one text saying what is wrong. A
 * single pass from left to right sorts them into flags, files and options with a value; a value
 * goes either to a reader in the table here or to analysis::ReadSetting. Rules that join several
 * options wait until the pass is over, so they hold whatever order the options come in. The first
 * error ends the parsing, and analysis::CompleteSettings runs only on options that passed the
 * checks.
 */
#include "cli/FitOptions.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace vorn::cli {

// Neither this text nor the help below is derived from the readers, so an option added to the
// parser has to be written into both by hand.
const char* const FitSynopsisText =
    "usage: vorn-cli fit FILE... [--series LIST]\n"
    "                [--method each|heating-rate|global|windowing|bucci|distribution|\n"
    "                          tm-tstop]\n"
    "                [--nu HZ | --compensation TC,TAU] [--regularisation gcv|l-curve]\n"
    "                [--loss-temperatures T1,T2,...] [--table NAME]\n"
    "                [--peaks N|auto] [--max-peaks N] [--beta T] [--area T]\n"
    "                [--unit nA|pA|uA|A|counts] [--celsius] [--columns I,J]\n"
    "                [--time-column K] [--minutes] [--heating linear|measured]\n"
    "                [--channel-temperature middle|end]\n"
    "                [--background auto|none|constant|linear|exponential] [--kinetics K|auto]\n"
    "                [--robust] [--weights none|poisson] [--sign auto|keep|flip]\n"
    "                [--range T1,T2] [--start T1,T2,...] [--fix K:P=V,...]\n"
    "                [--bounds K:P=LO..HI,...] [--lifetime-at T1,T2,...]\n"
    "                [--format text|json|csv] [--components FILE] [--strict] [-h]\n";

// The literals join into one string, so each line carries its own newline. Value names and
// defaults are repeated from the code: those of --format stand here, in ReadFormat's table and
// error text, and in the initial value of FitOptions::format, and have to change together.
const char* const FitHelpText =
    "Reads a measured TSDC or TL curve (two columns: temperature, current or counts) and\n"
    "deconvolves it into peaks of first-order kinetics, or of the kinetics chosen. Several\n"
    "files, folders (each file in them) and TL/OSL readers' sequence files (.bin, .binx,\n"
    "version 3-8, .xsyg and .xlum: a curve per TL record) are fitted as one series.\n"
    "\n"
    "  --series LIST       the curves of a list file, one per line: file,beta_K_min[,area_mm2]\n"
    "                      (a file relative to the list's folder); a first line may name the\n"
    "                      columns: file, beta_K_min, area_mm2, tp_K, td_K, field_V_m (a thermal\n"
    "                      window's poling temperature, the temperature the field is removed at\n"
    "                      and the poling field), tstop_K (the preheat of --method tm-tstop)\n"
    "                      and iso_K (an isothermal curve: time in s and signal at iso_K,\n"
    "                      its line needs no heating rate)\n"
    "  --method M          each (default): every curve on its own, in parallel; heating-rate:\n"
    "                      E and nu of each peak from ln(Tm^2/beta) against 1/Tm over 3 or more\n"
    "                      heating rates; global: all curves fitted at once, E, nu and the\n"
    "                      kinetics' parameter of each peak shared (of isothermal curves:\n"
    "                      one level's E, s and parameter, each curve's n0); windowing: each\n"
    "                      curve a thermal window, one Debye relaxation (--peaks N where a\n"
    "                      window holds more), its tau0, E and Eyring's dH and dS, the windows'\n"
    "                      relaxation map and compensation point and, with field_V_m, each\n"
    "                      window's delta epsilon and the Debye loss; bucci: each curve's\n"
    "                      relaxation map tau(T) = P(T)/I(T) and its Arrhenius line;\n"
    "                      distribution: a distribution of activation energies of each curve\n"
    "                      without an assumed shape; tm-tstop: each curve measured after a\n"
    "                      preheat to its list's tstop_K, the Tm and initial-rise E of its\n"
    "                      first maximum against Tstop, their plateaus reported as levels and\n"
    "                      a steady rise as a continuous distribution\n"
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
    "  --time-column K     the column of the time of each reading, s, counted from 1: the\n"
    "                      model follows the measured heating T(t) instead of a linear ramp\n"
    "  --minutes           the time column is in minutes\n"
    "  --heating H         measured (default): follow the heating a file records (a time\n"
    "                      column, an XSYG heater curve, a BIN heating programme); linear: a\n"
    "                      linear ramp from the first temperature all the same\n"
    "  --channel-temperature C\n"
    "                      where a channel of a BIN record's TL curve lies on its heating:\n"
    "                      middle (default) or end of its step\n"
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
    "  --bounds K:P=LO..HI,...\n"
    "                      keep parameter P of peak K between LO and HI (either may be left\n"
    "                      empty), within the fit's own bounds, e.g. 1:E=0.8..1.2,2:Tm=..420\n"
    "  --lifetime-at T1,T2,...\n"
    "                      each peak's trap lifetime at these storage temperatures, K: the\n"
    "                      time its charge takes to fall to 1/e at constant T, with the\n"
    "                      standard error of ln tau from the fit's covariance\n"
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

// The options only the command line has; every other takes a setting (analysis::ReadSetting).
// Each reader returns the empty text on success, else what is wrong with the value.
using Reader = std::function<std::string(const std::string&, FitOptions&)>;

// The text returned on failure is a fragment: ParseFitOptions puts the option's name before it and
// the value after it, so "--format xml" gives "option --format takes text, json or csv: xml". The
// options stay unchanged then. The lookup is exact, so "JSON" is refused.
std::string ReadFormat(const std::string& value, FitOptions& o) {
    static const std::map<std::string, ReportFormat> formats = {
        {"text", ReportFormat::Text},
        {"json", ReportFormat::Json},
        {"csv", ReportFormat::Csv},
    };
    const auto format = formats.find(value);
    if (format == formats.end()) {
        return "takes text, json or csv";
    }
    o.format = format->second;
    return "";
}

// Checks only that the name is a table's. Whether the method has that table is left to
// OptionsTheMethodLacks, because --method may still follow on the command line.
std::string ReadTable(const std::string& value, FitOptions& o) {
    static const std::map<std::string, analysis::SeriesTable> tables = {
        {"curves", analysis::SeriesTable::Curves},
        {"windows", analysis::SeriesTable::Windows},
        {"compensation", analysis::SeriesTable::Compensation},
        {"map", analysis::SeriesTable::RelaxationMap},
        {"loss", analysis::SeriesTable::Loss},
        {"distribution", analysis::SeriesTable::Distribution},
    };
    const auto table = tables.find(value);
    if (table == tables.end()) {
        return "takes curves, windows, compensation, map, loss or distribution";
    }
    // Setting the optional also records that a table was asked for; left empty, it skips the table
    // check in OptionsTheMethodLacks.
    o.table = table->second;
    return "";
}

// An option of a relaxation method that the method chosen does not have: what is wrong, or the
// empty text.
std::string OptionsTheMethodLacks(const FitOptions& o, const std::set<std::string>& given) {
    using analysis::SeriesMethod;
    // At most one of these two flags is true; for the methods each, heating-rate, global and
    // tm-tstop both are false, which refuses the options below.
    const bool distribution = o.method == SeriesMethod::Distribution;
    const bool relaxation = o.method == SeriesMethod::Windowing || o.method == SeriesMethod::Bucci;
    // The test is on the names given, not on the settings' values, since a value alone would not
    // show whether the user typed it. The names in the set keep their dashes and have no "=value":
    // "--nu=1e12 --method bucci" is found as "--nu" and refused.
    for (const char* option : {"--nu", "--compensation", "--regularisation"}) {
        if (given.contains(option) && !distribution) {
            return std::string("option ") + option + " needs --method distribution";
        }
    }
    // Reached with --nu or --compensation only for the distribution method, as the loop has
    // returned otherwise. The two exclude each other because one gives all levels the same
    // frequency, while the other makes tau0 depend on each level's energy.
    if (given.contains("--nu") && given.contains("--compensation")) {
        return "options --nu and --compensation cannot be used together";
    }
    if (given.contains("--loss-temperatures") && !relaxation) {
        return "option --loss-temperatures needs --method windowing or bucci";
    }
    // No table chosen, or the table of curves, passes with every method.
    if (o.table && *o.table != analysis::SeriesTable::Curves) {
        using analysis::SeriesTable;
        // Windows need windowing and a distribution needs the distribution method; the remaining
        // tables go with windowing or bucci. For example, "--table loss --method global" is
        // refused. A table added to the enumeration falls into the last case unless it gets a
        // branch here.
        const bool has = *o.table == SeriesTable::Windows ? o.method == SeriesMethod::Windowing
                         : *o.table == SeriesTable::Distribution ? distribution
                                                                 : relaxation;
        if (!has) {
            return "option --table: the method has no such table";
        }
    }
    return "";
}

// The table is built on the first call and the same one is returned by reference afterwards, so an
// iterator from one call may be compared with end() of another, as ParseFitOptions does.
const std::map<std::string, Reader>& CommandLineReaders() {
    static const std::map<std::string, Reader> readers = {
        {"--components",
         [](const std::string& v, FitOptions& o) {
             // Any text is accepted, "-" included; its clash with reading standard input is
             // checked once all arguments are known.
             o.componentsFile = v;
             return std::string();
         }},
        {"--format", ReadFormat},
        {"--series",
         [](const std::string& v, FitOptions& o) {
             // Only the name is kept here, and a second --series replaces the first. The list is
             // opened later, by ReadSeriesCurves.
             o.seriesList = v;
             return std::string();
         }},
        {"--table", ReadTable},
    };
    return readers;
}

} // namespace

// On success the result holds the options and an empty error; on failure it holds no options, so
// nothing half-parsed reaches the caller. Errors are returned, and the files named are not opened
// here.
FitParseResult ParseFitOptions(const std::vector<std::string>& arguments) {
    FitOptions options;
    // Names of the options whose value was accepted, for the checks between options after the
    // loop. Flags and files are not entered.
    std::set<std::string> given;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Parsing goes on after the help flag, so an unknown argument behind it is still an error.
        // What help changes is that a missing file is accepted below.
        if (argument == "-h" || argument == "--help") {
            options.help = true;
            continue;
        }
        // Flags are compared as whole arguments: "--celsius=yes" does not match here and goes on
        // to the lookup of options with values.
        if (argument == "--celsius") {
            options.read.celsius = true;
            continue;
        }
        if (argument == "--minutes") {
            options.read.minutes = true;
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
        // A lone "-" counts as a file, standard input. An empty argument lands here too. A file
        // whose own name starts with a dash has to be given with a folder, as in "./-a.csv".
        if (!argument.starts_with("-") || argument == "-") {
            options.files.push_back(argument);
            continue;
        }
        // Splitting at the first '=' leaves later ones in the value: "--fix=2:E=1.48" gives the
        // name "--fix" and the value "2:E=1.48". Without any '=', find returns npos and substr
        // takes the whole argument as the name.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const auto reader = CommandLineReaders().find(name);
        // The test for "--" has to come first: for an argument such as "-=1" the name is the
        // single character "-", and substr(2) on it would throw std::out_of_range.
        const bool setting = name.starts_with("--") && analysis::IsSettingName(name.substr(2));
        if (reader == CommandLineReaders().end() && !setting) {
            return {std::nullopt, "unknown argument: " + argument};
        }
        std::string value;
        // A value after '=' may be empty, and it is then up to the reader to refuse it: "--table="
        // fails because no table has an empty name.
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like, even with a leading dash, which
            // is what lets "--components -" work. Advancing i keeps it from being parsed again as
            // a file or an option.
            value = arguments[++i];
        } else {
            return {std::nullopt, "option " + name + " needs a value"};
        }
        // A setting takes precedence over a reader of the same name. In the other branch the
        // reader can be dereferenced, because a name that is neither has already been returned as
        // unknown.
        if (setting) {
            if (const std::string error = analysis::ReadSetting(name.substr(2), value, options);
                !error.empty()) {
                // ReadSetting's text is passed on as it is, whereas a reader's fragment below is
                // completed with the option's name and value.
                return {std::nullopt, error};
            }
        } else if (const std::string problem = reader->second(value, options); !problem.empty()) {
            return {std::nullopt, "option " + name + " " + problem + ": " + value};
        }
        given.insert(name);
    }
    // This has to wait for the end of the loop: in "--nu 1e12 --method distribution" the method is
    // not yet known when --nu is read.
    if (const std::string lacking = OptionsTheMethodLacks(options, given); !lacking.empty()) {
        return {std::nullopt, lacking};
    }
    // A list alone is enough, since it names its own files.
    if (options.files.empty() && !options.seriesList && !options.help) {
        return {std::nullopt, "no file given"};
    }
    const bool fromInput =
        std::find(options.files.begin(), options.files.end(), "-") != options.files.end();
    // Giving "-" twice is refused here as well, because the count of files is then 2.
    if (fromInput && (options.files.size() > 1 || options.seriesList)) {
        return {std::nullopt, "FILE - cannot be read with other files"};
    }
    // An empty optional compares unequal to "-", so without --components this test is false.
    if (fromInput && options.componentsFile == "-") {
        return {std::nullopt, "FILE - and --components - cannot be used together"};
    }
    // Called after the last check, so that it sees the final value of each option, whatever the
    // order they were given in.
    analysis::CompleteSettings(options);
    // The list of files is empty with --series alone or with help alone, and front() on an empty
    // vector is undefined, hence the test.
    options.file = options.files.empty() ? "" : options.files.front();
    return {options, ""};
}

} // namespace vorn::cli
