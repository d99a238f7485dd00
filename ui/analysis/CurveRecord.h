#pragma once

#include "analysis/FitResult.h"
#include "analysis/FitSettings.h"
#include "analysis/ReadMeasuredCurve.h"
#include "analysis/SeriesFit.h"
#include "ui/analysis/FitChoices.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vorn {

// A peak's quantity the next fit is told something of: the peak from 0, in the order of the fit
// shown.
using PeakQuantityKey = std::pair<int, analysis::PeakQuantity>;

// A range the next fit keeps a peak's parameter in; an end not given is infinite.
struct ParameterRange {
    double lower = -std::numeric_limits<double>::infinity();
    double upper = std::numeric_limits<double>::infinity();
    bool operator==(const ParameterRange&) const = default;
};

// What the next fit is told of the shown fit's peaks, each by its place: the values held, the
// ranges, the temperatures a peak starts from, the kinetics chosen for a peak. Any of them makes
// the next fit one of as many peaks, started from the shown fit's peaks.
struct PeakChoices {
    std::map<PeakQuantityKey, double> holds;
    std::map<PeakQuantityKey, ParameterRange> bounds;
    std::map<int, double> starts;
    std::map<int, analysis::Kinetics> kinetics;
    bool Empty() const {
        return holds.empty() && bounds.empty() && starts.empty() && kinetics.empty();
    }
    bool operator==(const PeakChoices&) const = default;
};

// Everything that belongs to one file's curve, or to the files of one series, rather than to the
// user: how the file is read, which of its values are fitted and how, what the next fit is told
// of the peaks, and the last fit. The page keeps one for every file it has opened (by the paths,
// AnalysisSession), between starts and in a session file; a file opened for the first time gets
// the defaults. What a file says of itself (β, S, its unit) is not here: it is read from the file.
struct CurveRecord {
    // The columns and degrees Celsius; the decimal separator is the program's.
    analysis::ReadOptions reading;
    analysis::ValueSign sign = analysis::ValueSign::Automatic;
    // The fit range's ends as typed, in the file's temperatures.
    QString rangeFrom;
    QString rangeTo;
    FitChoices choices;
    // A series: how it is analysed, and the β typed for each of its curves and the area given
    // for it (a list file's), in the order of its curves.
    analysis::SeriesMethod method = analysis::SeriesMethod::EachCurve;
    std::vector<std::optional<double>> typedRates;
    std::vector<std::optional<double>> givenAreas;
    // Each curve's thermal window (Tp, Td, the poling field), typed or a list file's.
    std::vector<analysis::WindowConditions> windows;
    PeakChoices peaks;
    std::optional<analysis::FitResult> result;
    std::optional<analysis::SeriesResult> series;
    // A digest of the points read (PointsDigest): a file reopened with other points is another
    // curve, and the fit and what was told of its peaks go.
    QByteArray points;

    // The record without its fit and without what it told of the fit's peaks.
    void ForgetFit() {
        peaks = {};
        result.reset();
        series.reset();
    }
};

// The files of a record and the record, as the page keeps them between starts and a session file
// holds them.
struct KeptRecord {
    QStringList paths;
    CurveRecord record;
};

} // namespace vorn
