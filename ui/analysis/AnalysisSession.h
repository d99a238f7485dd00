#pragma once

#include "analysis/FitObserver.h"
#include "analysis/FitResult.h"
#include "analysis/FitSettings.h"
#include "analysis/MeasuredCurve.h"
#include "analysis/ReadMeasuredCurve.h"
#include "analysis/RelaxationSeries.h"
#include "analysis/SeriesFit.h"
#include "ui/analysis/FitChoices.h"
#include "ui/analysis/FitLines.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

class AnalysisTask;
struct AnalysisOutcome;
struct PageSettings;

// One analysis of the 解析 page as a document, as LabPlot keeps a fit: the curves opened (one, or
// a series of several), how they are read and what they are (β, S, the unit, the sign, the range
// fitted), the fit's choices, the values held for the next fit and each peak's kinetics chosen,
// the result, and the one fit running on a worker. The page, its tables and its charts show it
// and edit it through the functions below; it tells them of every change by its signals, on its
// own thread, whoever made the change.
//
// The fields' β, S and range are kept as the user typed them and read when a fit starts, as the
// form reads its fields. What a file says of itself takes the place of the user's value while
// that file is open: a saved calculation's β and S, a file's unit of its values. The user's
// value comes back with the next file that says nothing, unless the user gave another since.
class AnalysisSession final : public QObject {
    Q_OBJECT

public:
    // A curve as read, and the file it came from.
    struct OpenedCurve {
        analysis::MeasuredCurve curve;
        QString path;
    };
    // What a running fit says of itself: a text for the progress display and, where the fit
    // knows it, the fraction done.
    struct Progress {
        QString text;
        std::optional<double> fraction;
    };

    explicit AnalysisSession(QObject* parent = nullptr);
    // Stops every fit still running and waits for their threads.
    ~AnalysisSession() override;

    // Reads the files, each a curve or a sequence file's TL records, with the reading options:
    // one curve alone, more a series, the first shown. Throws what the reader throws, and for
    // options that name one column twice; a file that cannot be read changes nothing. Options or
    // files that give the same points as those open change nothing either, the fit included.
    void Open(const QStringList& paths);
    // The files opened together; a series' exports are named after the first.
    const QStringList& Paths() const { return paths_; }
    const std::vector<OpenedCurve>& Curves() const { return curves_; }
    bool IsSeries() const { return curves_.size() > 1; }
    // The curve shown in detail, of a series the one chosen; from 0, -1 before the first file.
    int ShownCurve() const { return curves_.empty() ? -1 : shown_; }
    void ShowCurve(int curve);
    const std::optional<analysis::MeasuredCurve>& Curve() const { return curve_; }

    // How the files are read: the columns (both given or both automatic) and degrees Celsius.
    // The open files are read again at once; options they cannot be read with throw and leave
    // the session as it was.
    const analysis::ReadOptions& Reading() const { return reading_; }
    void SetReading(const analysis::ReadOptions& options);

    // The β (K/min) and S (mm²) fields' texts, a file's values while it is open.
    const QString& HeatingRateText() const { return heatingRate_; }
    void SetHeatingRateText(const QString& text);
    const QString& AreaText() const { return area_; }
    void SetAreaText(const QString& text);
    // The unit shown for the curves' values: the user's, or what all the curves opened say.
    analysis::CurrentUnit Unit() const { return unit_; }
    void SetUnit(analysis::CurrentUnit unit);
    // The user chose the unit: every curve's from then on, whatever its file says.
    void ChooseUnit(analysis::CurrentUnit unit);
    // The unit a curve is fitted in: the user's when chosen since the curves were opened, else
    // what the curve's file says, else Unit().
    analysis::CurrentUnit UnitOfCurve(const analysis::MeasuredCurve& curve) const;
    analysis::ValueSign Sign() const { return sign_; }
    void SetSign(analysis::ValueSign sign);
    // The temperatures fitted, in the file's temperatures (°C with Celsius); empty is open.
    const QString& RangeFromText() const { return rangeFrom_; }
    const QString& RangeToText() const { return rangeTo_; }
    void SetRange(const QString& from, const QString& to);

    // A series' curve's own β: typed for it, else its file's; none for one that takes the field's.
    std::optional<double> OwnHeatingRate(int curve) const;
    bool HeatingRateTyped(int curve) const;
    // A β typed for a curve; none gives it back its file's, or the field's. Kept while the same
    // files and records are read again with other options.
    void SetCurveHeatingRate(int curve, std::optional<double> rate);
    // How a curve of a thermal-windowing series was polarised (Tp, Td and the field), as a list's
    // columns give it to vorn-cli fit; typed for it, none at first, kept as its typed β is.
    const analysis::WindowConditions& CurveWindow(int curve) const;
    void SetCurveWindow(int curve, const analysis::WindowConditions& window);
    // The name a curve has in the reports, as vorn-cli fit names it: the path, then the record.
    std::string ReportName(int curve) const;
    // The curves as FitSeries takes them, each with its own β or `fieldRate`, the area its file
    // gives, its window, and the unit it is fitted in as its file's word.
    std::vector<analysis::SeriesCurve> SeriesCurves(double fieldRate) const;

    const FitChoices& Choices() const { return choices_; }
    // A count other than the shown fit's lets the held values go: they belong to its peaks.
    void SetPeakCount(std::optional<int> count);
    void SetBackground(std::optional<analysis::Background> background);
    // One kinetics for all peaks replaces each peak's own, and the held parameters that kinetics
    // does not have.
    void SetKinetics(const KineticsSetting& kinetics);
    void SetRobust(bool robust);
    analysis::SeriesMethod Method() const { return method_; }
    void SetMethod(analysis::SeriesMethod method);
    // What the relaxation methods take beyond the fit (vorn-cli fit's --nu, --compensation,
    // --regularisation and --loss-temperatures): the page sets the loss' temperatures.
    const analysis::RelaxationSettings& Relaxation() const { return relaxation_; }
    void SetRelaxation(const analysis::RelaxationSettings& relaxation);
    // The settings the next fit of the curve shown takes: the fields read as the form reads them,
    // β before S, and the range likewise (throwing their messages); the held values and each
    // peak's chosen kinetics, the fit then starting from the shown fit's peaks in their order.
    analysis::FitSettings SettingsOfFit() const;

    // The values held for the next fit, of the shown fit's peaks (from 0): only for a curve
    // alone, since a series' curves would all start from one curve's peaks.
    bool HoldsOffered() const { return !IsSeries(); }
    std::optional<double> Held(int peak, analysis::PeakQuantity quantity) const;
    // Holds `value` for the peak's quantity, or lets it go for none. A fit that holds values has
    // as many peaks as the fit shown: the count follows.
    void Hold(int peak, analysis::PeakQuantity quantity, std::optional<double> value);
    bool HasHolds() const { return !holds_.empty(); }
    // Peaks counted from 1, as --fix counts them.
    std::vector<analysis::FixedParameter> FixedParameters() const;
    // Each peak's Tm as a fit that holds values starts from it: the held Tm, or the fitted one.
    std::vector<double> StartTemperatures() const;
    // A peak's kinetics for the next fit, chosen for it; choosing its fitted one takes the choice
    // back. The held parameter the kinetics does not have goes.
    void ChoosePeakKinetics(int peak, analysis::Kinetics kinetics);
    bool KineticsChosen(int peak) const { return peakKinetics_.contains(peak); }
    bool HasKineticsChoices() const { return !peakKinetics_.empty(); }
    // The chosen kinetics, else the fitted one.
    analysis::Kinetics KineticsOfPeak(int peak) const;

    // The fit of the curve shown, of a series that curve's part of the series' fit, with the
    // lines the chart draws of it.
    const std::optional<analysis::FitResult>& Result() const { return result_; }
    const FitLines& ResultLines() const { return lines_; }
    const std::optional<analysis::SeriesResult>& SeriesFitResult() const { return series_; }
    // A curve of the series' fit and its lines; null before the series is fitted.
    const analysis::FitResult* FitOfCurve(int curve) const;
    const FitLines* LinesOfCurve(int curve) const;

    // Starts the fit of the curve shown, or of the series, with SettingsOfFit (throwing before
    // anything changes). A fit while another runs replaces it: the earlier one is told to stop,
    // and its outcome is dropped when it comes. Nothing happens without a curve.
    void Fit();
    // Ends a running fit at its next question; the session keeps what it had.
    void CancelFit();
    bool IsFitting() const { return task_ != nullptr; }
    const Progress& CurrentProgress() const { return progress_; }

    // What is kept between starts of the program: the user's values, not a file's.
    void Restore(const PageSettings& settings);
    void Keep(PageSettings& settings) const;

signals:
    // Other curves were opened, or read again into other points: the fit and the held values are
    // gone, the first curve shown.
    void CurvesChanged();
    // Another curve of the series is shown; Curve and Result are now its own.
    void ShownCurveChanged(int curve);
    // A fit has given its result; of a series, the curve shown has its part.
    void ResultChanged();
    // Values held or let go, or a peak's kinetics chosen, without another result.
    void HoldsChanged();
    // A setting of the curves or of the fit changed: by the user, by a file that said its values,
    // or by the held values, whose fit has the table's count.
    void SettingsChanged();
    // IsFitting() has changed: a fit started, ended or was dropped for another one or a new file.
    void BusyChanged(bool busy);
    void ProgressChanged();
    // A fit has ended, after its result if it gave one: `error` is the message of a fit that
    // failed, empty for a result and for a cancel.
    void FitEnded(const std::string& error);

private:
    // A value a saved file gave a field: what the user had typed, and what the file put there.
    struct FileValue {
        QString userText;
        QString shown;
    };
    // A unit the open files said: the user's, and theirs.
    struct FileUnit {
        analysis::CurrentUnit user;
        analysis::CurrentUnit shown;
    };
    using HoldKey = std::pair<int, analysis::PeakQuantity>;

    void Load(const QStringList& paths, analysis::ReadOptions options);
    static void TakeFileValue(QString& text, std::optional<double> fromFile,
                              std::optional<FileValue>& taken);
    void TakeFileUnit();
    int PeakCountShown() const;
    void ShowFitOfCurve();
    bool ReleaseHoldsNotOf(analysis::Kinetics kinetics, std::optional<int> peak);
    void SetChoices(const FitChoices& choices);
    void StartTask(AnalysisTask* task);
    void DropTask();
    void ShowFitProgress(const analysis::FitProgress& progress);
    void ShowCurvesDone(int done, int total);
    void Finish(AnalysisTask* task, const AnalysisOutcome& outcome);

    QStringList paths_;
    std::vector<OpenedCurve> curves_;
    // Each curve's β typed for it, in the order of the curves.
    std::vector<std::optional<double>> typedRates_;
    std::vector<analysis::WindowConditions> windows_;
    int shown_ = 0;
    std::optional<analysis::MeasuredCurve> curve_;
    analysis::ReadOptions reading_;

    QString heatingRate_;
    QString area_;
    std::optional<FileValue> heatingRateFromFile_;
    std::optional<FileValue> areaFromFile_;
    analysis::CurrentUnit unit_ = analysis::DefaultUnit;
    std::optional<FileUnit> unitFromFile_;
    bool unitChosen_ = false;
    analysis::ValueSign sign_ = analysis::ValueSign::Automatic;
    QString rangeFrom_;
    QString rangeTo_;

    FitChoices choices_;
    analysis::SeriesMethod method_ = analysis::SeriesMethod::EachCurve;
    analysis::RelaxationSettings relaxation_;
    std::map<HoldKey, double> holds_;
    std::map<int, analysis::Kinetics> peakKinetics_;

    std::optional<analysis::FitResult> result_;
    FitLines lines_;
    std::optional<analysis::SeriesResult> series_;
    std::vector<FitLines> seriesLines_;

    AnalysisTask* task_ = nullptr;
    Progress progress_;
    int curvesDone_ = 0;
};

} // namespace vorn
