/*
 * Binds the fitting functions of the Python module to the analysis library. A call first turns its
 * keywords and curves into C++ values with the GIL held, then hands the fit and the writing of its
 * JSON report to RunReleased, which runs them on another thread, and finally builds the Python
 * results once the GIL is back. Work passed to RunReleased therefore uses only C++ values prepared
 * beforehand. Joining batch results into a table and evaluating a fit at given temperatures are
 * done directly on the calling thread.
 */
#include "python/Fit.h"

#include "analysis/EvaluateFit.h"
#include "analysis/FitCurve.h"
#include "analysis/RelaxationSeries.h"
#include "analysis/Reports.h"
#include "analysis/SeriesFit.h"
#include "analysis/SeriesReports.h"
#include "python/Curve.h"
#include "python/Messages.h"
#include "python/Record.h"
#include "python/ReleasedRun.h"
#include "python/Result.h"
#include "python/SettingsFromPython.h"
#include "text/FillMessage.h"

#include <pybind11/numpy.h>

#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace vorn::python {

namespace {

// Takes either a Curve alone or temperatures with values; `values` being None is what tells the
// two forms apart.
py::object Fit(const py::object& data, const py::object& values, const py::kwargs& keywords) {
    // Read before the data, so that a keyword or value that is refused raises before any array is
    // converted. The false makes `method` an unexpected keyword here.
    const FitKeywords read = ReadFitKeywords(keywords, "fit", false);
    // A copy: the fit's thread reads it while other Python threads may change the Curve.
    Curve curve;
    if (py::isinstance<Curve>(data)) {
        if (!values.is_none()) {
            throw py::type_error(messages::ValuesWithCurve);
        }
        curve = data.cast<const Curve&>();
    } else {
        // A sequence file's records, read as a list, are a series.
        if (py::isinstance<py::list>(data) && py::len(data) > 0 &&
            py::isinstance<Curve>(data.cast<py::list>()[0])) {
            // The list is judged by its first item alone, and the length test keeps [0] off an
            // empty list. Without this check a list of curves would be told that values are
            // missing, which would not point to fit_series.
            throw py::type_error(messages::CurvesToFitSeries);
        }
        if (values.is_none()) {
            throw py::type_error(messages::ValuesMissing);
        }
        curve = ArrayCurve(data, values, "");
    }
    // Taken out of `read` because `read` also holds the stop callable, a Python object that the
    // work must not touch.
    const analysis::FitSettings settings = read.given.fit;
    // The work returns the fit together with its report, so that writing the JSON also happens
    // without the GIL.
    auto [fit, json] = RunReleased(
        [&](analysis::SeriesObserver* observer) {
            analysis::FitResult result = analysis::FitCurve(curve.curve, settings, observer);
            // Must stay a statement of its own before the pair is built: the report reads
            // `result`, which the next line moves away.
            std::string report = analysis::JsonReport(result);
            return std::pair(std::move(result), std::move(report));
        },
        read.stop);
    // Needs the GIL, since MakeResult parses the JSON with Python's json module; RunReleased has
    // taken it again by the time it returns.
    return py::cast(MakeResult(std::move(fit), curve.name, std::move(json)));
}

// What the work of FitSeries hands back to the calling thread: curveJson[i] is the report of
// result.curves[i], and `json` that of the whole series.
struct SeriesFitted {
    analysis::SeriesResult result;
    std::string json;
    std::vector<std::string> curveJson;
};

// Checks and collects all the curves before the fit starts, so one wrong item raises without
// anything having been fitted. An empty iterable passes this loop and reaches AnalyseSeries as an
// empty series.
py::object FitSeries(const py::iterable& curves, const py::kwargs& keywords) {
    const FitKeywords read = ReadFitKeywords(keywords, "fit_series", true);
    std::vector<analysis::SeriesCurve> series;
    for (const py::handle item : curves) {
        // Counted from 1: with one curve already collected, the next is item 2 in the error
        // message and "#2" as the name of a nameless curve.
        const std::string place = std::to_string(series.size() + 1);
        if (!py::isinstance<Curve>(item)) {
            throw py::type_error(text::FillAll(
                messages::NotACurve, {place, py::str(py::type::of(item)).cast<std::string>()}));
        }
        const Curve& c = item.cast<const Curve&>();
        // A curve of arrays without a name is called by its place in the series.
        series.push_back({c.curve, c.name.empty() ? "#" + place : c.name, {}, {}, {}, {}, {}});
    }
    // These three are plain values taken out of `read`, for the same reason as in Fit: the work
    // must not reach the stop callable.
    const analysis::FitSettings settings = read.given.fit;
    const analysis::SeriesMethod method = read.given.method;
    const analysis::RelaxationSettings relaxation = read.given.relaxation;
    SeriesFitted fitted = RunReleased(
        [&](analysis::SeriesObserver* observer) {
            SeriesFitted out;
            out.result = analysis::AnalyseSeries(series, settings, method, relaxation, observer);
            out.json = analysis::SeriesJsonReport(out.result);
            // One report per curve, in the order of result.curves; the loop that builds the Python
            // results relies on the two having the same order and length.
            for (const analysis::SeriesCurveResult& curve : out.result.curves) {
                out.curveJson.push_back(analysis::JsonReport(curve.fit));
            }
            return out;
        },
        read.stop);
    py::list results;
    for (std::size_t i = 0; i < fitted.result.curves.size(); ++i) {
        // Not const, because the fit and the name are moved out of it. That is possible only
        // because the series report and each curve's report were written before, inside the work.
        analysis::SeriesCurveResult& curve = fitted.result.curves[i];
        results.append(py::cast(MakeResult(std::move(curve.fit), std::move(curve.name),
                                           std::move(fitted.curveJson[i]))));
    }
    return py::cast(MakeSeriesResult(std::move(fitted.json), std::move(results)));
}

// The rows that vorn-cli fit --format csv writes for curves fitted each on its own, from fits made
// anywhere (threads of a pool, processes of a cluster), so that a batch split into pieces gives
// the command line's table: each piece's text holds the header, which the pieces share.
std::string BatchTable(const py::iterable& results) {
    // Only the curves are filled in, the rest of the series keeping its defaults, since these fits
    // share nothing but the table.
    analysis::SeriesResult series;
    for (const py::handle item : results) {
        if (!py::isinstance<Result>(item)) {
            throw py::type_error(text::FillAll(messages::NotAResult,
                                               {std::to_string(series.curves.size() + 1),
                                                py::str(py::type::of(item)).cast<std::string>()}));
        }
        // Held as a const reference, so the fit and its name are copied into the series and the
        // script's Result stays usable afterwards.
        const Result& result = item.cast<const Result&>();
        series.curves.push_back({result.name, result.fit});
    }
    return analysis::SeriesCsv(series);
}

// Given no owner for the data, the array constructor copies the values, so the array may outlive
// the vector it was made from.
py::array_t<double> AsArray(const std::vector<double>& values) {
    return py::array_t<double>(static_cast<py::ssize_t>(values.size()), values.data());
}

// Evaluates the fit at the given temperatures and packs the curves into a dict, whose keys become
// the attributes of the Record.
Record Components(const Result& result, const py::handle& temperatures) {
    const analysis::FitComponents c =
        analysis::EvaluateFit(result.fit, ArrayValues(temperatures, "temperatures"));
    const auto n = static_cast<py::ssize_t>(c.total.size());
    // One row per peak and one column per temperature: 3 peaks at 200 temperatures give the shape
    // (3, 200). The width comes from `total`, so each peak must have as many values as it.
    py::array_t<double> peaks({static_cast<py::ssize_t>(c.peaks.size()), n});
    // Checks the number of dimensions once and no index afterwards, so the loops below must stay
    // within the shape given above.
    auto out = peaks.mutable_unchecked<2>();
    for (std::size_t k = 0; k < c.peaks.size(); ++k) {
        for (py::ssize_t i = 0; i < n; ++i) {
            out(static_cast<py::ssize_t>(k), i) = c.peaks[k][static_cast<std::size_t>(i)];
        }
    }
    py::dict items;
    items["total"] = AsArray(c.total);
    items["peaks"] = peaks;
    // Both branches must have a common type, hence the py::object around None; an empty background
    // is how the evaluation says there is none.
    items["background"] = c.background.empty() ? py::object(py::none()) : AsArray(c.background);
    return Record(items);
}

// The closing part of two docstrings, fit's and fit_series', kept once so that they describe the
// settings alike.
constexpr const char* SettingsDoc =
    "The settings are those of vorn-cli fit, by the names of its options with '_' for '-', and "
    "take what the options take: peaks (1-13 or 'auto'), max_peaks, beta (K/min), area (mm2), "
    "unit ('nA', 'pA', 'uA', 'A', 'counts'), kinetics ('first', 'general', 'mixed', 'otor', "
    "'gaussian', 'exponential', a list of one per peak, or 'auto'), background ('auto', "
    "'none', 'constant', 'linear', 'exponential'), weights ('none', 'poisson'), sign ('auto', "
    "'keep', 'flip'), range ((T1, T2) in K, either None), start (temperatures in K), fix "
    "({(peak, 'E'): value, ...} or 'K:P=V,...'), robust (True or False). A setting left out or "
    "None is not given. A value a setting does not take raises SettingsError with vorn-cli "
    "fit's message. stop, a callable, is called every 20 ms on the calling thread while the "
    "fit runs: a true answer ends it with Cancelled. Ctrl-C (KeyboardInterrupt) ends it too.";

} // namespace

// Registers the functions. The keyword settings need no py::arg, since pybind11 collects them
// through the py::kwargs parameter. The docstrings joined with SettingsDoc are temporaries, which
// live until the def call they are passed to has ended.
void AddFit(py::module_& module) {
    module.def("fit", &Fit, py::arg("data"), py::arg("values") = py::none(),
               (std::string("fit(curve, **settings) or fit(temperatures, values, **settings): "
                            "fits a curve, or two arrays (temperatures in K, rising), as vorn-cli "
                            "fit does, and returns its Result. The GIL is released while it "
                            "runs, so that fits on several threads run in parallel.\n\n") +
                SettingsDoc)
                   .c_str());
    module.def("fit_series", &FitSeries, py::arg("curves"),
               (std::string("fit_series(curves, method='each', **settings): fits a series of "
                            "curves as vorn-cli fit does with several files, and returns its "
                            "SeriesResult. method: 'each' (every curve on its own, in "
                            "parallel), 'heating-rate' (E and nu of each peak from ln(Tm^2/beta) "
                            "against 1/Tm over 3 or more heating rates, each curve's beta its "
                            "own) or 'global' (all curves at once, E, nu and the kinetics' "
                            "parameter of each peak shared).\n\n") +
                SettingsDoc)
                   .c_str());
    module.def("batch_table", &BatchTable, py::arg("results"),
               "batch_table(results): the table of vorn-cli fit --format csv over curves fitted "
               "each on its own (file, beta_K_min, then each peak's columns), from Results "
               "fitted anywhere: a header line, then a row per peak of each Result in their "
               "order. Tables of pieces of a batch join into the batch's table by keeping the "
               "first one's header; no Results give an empty text.");
    module.def("components", &Components, py::arg("result"), py::arg("temperatures"),
               "The fitted curve at any temperatures (K), for plotting: a Record of total, peaks "
               "(one row per peak, in the order of result.peaks) and background (None without "
               "one), each a NumPy array. Below the curve's first temperature the peaks are 0.");
}

} // namespace vorn::python
