#pragma once

#include "analysis/FitObserver.h"
#include "analysis/FitResult.h"
#include "analysis/FitSettings.h"
#include "analysis/MeasuredCurve.h"
#include "analysis/ReadMeasuredCurve.h"
#include "analysis/RelaxationSeries.h"
#include "analysis/SeriesFit.h"
#include "analysis/SeriesList.h"
#include "ui/analysis/CurveRecord.h"
#include "ui/analysis/FitChoices.h"
#include "ui/analysis/FitLines.h"
#include "ui/analysis/OpenedCurve.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

class AnalysisTask;
class ReadingTask;
struct AnalysisOutcome;
struct CurvesRead;
struct PageSettings;

// One analysis of the 解析 page as a document, as LabPlot keeps a fit: the curves opened (one, or
// a series of several), how they are read and what they are (β, S, the unit, the sign, the range
// fitted), the fit's choices, what the next fit is told of the peaks (values held, ranges,
// starts, each peak's kinetics), the result, and the one fit running on a worker. The page, its
// tables and its charts show it and edit it through the functions below; it tells them of every
// change by its signals, on its own thread, whoever made the change.
//
// What belongs to the files open (their CurveRecord: how they are read, the sign, the range, the
// fit's choices, a series' method and β typed, what the next fit is told of the peaks and the
// last fit) is kept for them when other files are opened, and comes back when they are opened
// again; files opened for the first time start from the defaults. Between starts the page keeps
// the records (Keep, Restore). The fields' β and S and the unit are the user's, for every file;
// what a file says of itself takes the place of the user's value while that file is open: a saved
// calculation's β and S, a file's unit of its values. The user's value comes back with the next
// file that says nothing, unless the user gave another since. β, S and the range are kept as the
// user typed them and read when a fit starts, as the form reads its fields.
class AnalysisSession final : public QObject {
    Q_OBJECT

public:
    using OpenedCurve = vorn::OpenedCurve;
    // What a running fit says of itself: a text for the progress display (its stage, where it is
    // in it, the time since it started) and, where the stage knows it, the fraction done.
    struct Progress {
        QString text;
        std::optional<double> fraction;
    };
    explicit AnalysisSession(QObject* parent = nullptr);
    // Stops every fit still running and waits for their threads.
    ~AnalysisSession() override;

    // Reads the files, each a curve or a sequence file's TL records, with the reading options of
    // their record (the defaults for files not opened before): one curve alone, more a series, the
    // first shown. Throws what the reader throws, and for options that name one column twice; a
    // file that cannot be read changes nothing. The same files again change nothing either.
    void Open(const QStringList& paths);
    // The curves a series' list file names (analysis/SeriesList.h), opened as a series, each
    // with the β (and the area) the list gives it, as typed for it. Throws the list's messages.
    void OpenSeriesList(const QString& listPath);
    // The same on a worker, so that the window goes on meanwhile: ReadEnded tells how it ended,
    // after CurvesChanged when the files were read. What the read throws changes nothing; a read
    // that is cancelled or replaced by another open changes nothing either.
    void StartOpen(const QStringList& paths);
    void StartOpenSeriesList(const QString& listPath);
    // The open files read again with other options on a worker, as SetReading reads them.
    void StartSetReading(const analysis::ReadOptions& options);
    // Ends a running read at once: the session keeps what it had.
    void CancelRead();
    bool IsReading() const { return readingTask_ != nullptr; }
    // A fit or a read is running.
    bool IsBusy() const { return IsFitting() || IsReading(); }

    // The files opened together; a series' exports are named after the first.
    const QStringList& Paths() const { return paths_; }
    const std::vector<OpenedCurve>& Curves() const { return *curves_; }
    bool IsSeries() const { return curves_->size() > 1; }
    // The curve shown in detail, of a series the one chosen; from 0, -1 before the first file.
    int ShownCurve() const { return curves_->empty() ? -1 : shown_; }
    void ShowCurve(int curve);
    // The curve shown, one of Curves(); null before the first file.
    const analysis::MeasuredCurve* Curve() const {
        return curves_->empty() ? nullptr : &(*curves_)[static_cast<std::size_t>(shown_)].curve;
    }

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
    // The range as the next fit takes it, in K, read as the form reads its fields (throwing their
    // messages); an end not typed is none.
    analysis::FitRange FitRangeOfFields() const;

    // A series' curve's own β: typed for it, else its file's; none for one that takes the field's.
    std::optional<double> OwnHeatingRate(int curve) const;
    bool HeatingRateTyped(int curve) const;
    // A β typed for a curve; none gives it back its file's, or the field's. Kept while the same
    // files and records are read again with other options, and with the series' files.
    void SetCurveHeatingRate(int curve, std::optional<double> rate);
    // The name a curve has in the reports, as vorn-cli fit names it: the path, then the record.
    std::string ReportName(int curve) const;
    // The curves as FitSeries takes them, each with its own β or `fieldRate`, the area given for
    // it or its file's, and the unit it is fitted in as its file's word.
    std::vector<analysis::SeriesCurve> SeriesCurves(double fieldRate) const;
    // How a curve of a thermal-windowing series was polarised (Tp, Td and the field): a list
    // file's columns, or typed for it; none at first.
    const analysis::WindowConditions& CurveWindow(int curve) const;
    void SetCurveWindow(int curve, const analysis::WindowConditions& window);

    const FitChoices& Choices() const { return choices_; }
    // A count other than the shown fit's lets the choices of its peaks go: they belong to them.
    void SetPeakCount(std::optional<int> count);
    void SetBackground(std::optional<analysis::Background> background);
    // One kinetics for all peaks replaces each peak's own, and the held parameters and ranges
    // that kinetics does not have.
    void SetKinetics(const KineticsSetting& kinetics);
    void SetRobust(bool robust);
    analysis::SeriesMethod Method() const { return method_; }
    void SetMethod(analysis::SeriesMethod method);
    // What the relaxation methods take beyond the fit (vorn-cli fit's --nu, --compensation,
    // --regularisation and --loss-temperatures): the page sets the loss' temperatures.
    const analysis::RelaxationSettings& Relaxation() const { return relaxation_; }
    void SetRelaxation(const analysis::RelaxationSettings& relaxation);
    // The settings the next fit of the curve shown takes: the fields read as the form reads them,
    // β before S, and the range likewise (throwing their messages); what is told of the peaks,
    // the fit then starting from the shown fit's peaks in their order.
    analysis::FitSettings SettingsOfFit() const;

    // What the next fit is told of the shown fit's peaks (from 0): only for a curve alone, since
    // a series' curves would all start from one curve's peaks. Any of it makes the next fit one
    // of as many peaks as the fit shown: the count follows.
    bool HoldsOffered() const { return !IsSeries(); }
    std::optional<double> Held(int peak, analysis::PeakQuantity quantity) const;
    // Holds `value` for the peak's quantity, or lets it go for none.
    void Hold(int peak, analysis::PeakQuantity quantity, std::optional<double> value);
    bool HasHolds() const { return !peaks_.holds.empty(); }
    // A range the next fit keeps the peak's quantity in, or none.
    std::optional<ParameterRange> Bound(int peak, analysis::PeakQuantity quantity) const;
    void SetBound(int peak, analysis::PeakQuantity quantity, std::optional<ParameterRange> range);
    // The Tm a peak starts from in the next fit, typed for it; none starts it from its held or
    // fitted Tm.
    std::optional<double> Start(int peak) const;
    void SetStart(int peak, std::optional<double> temperature);
    bool HasPeakChoices() const { return !peaks_.Empty(); }
    // Peaks counted from 1, as --fix and --bounds count them.
    std::vector<analysis::FixedParameter> FixedParameters() const;
    std::vector<analysis::ParameterBound> ParameterBounds() const;
    // Each peak's Tm as a fit told of its peaks starts from it: the start typed, the held Tm, or
    // the fitted one.
    std::vector<double> StartTemperatures() const;
    // A peak's kinetics for the next fit, chosen for it; choosing its fitted one takes the choice
    // back. The held parameter and the range the kinetics does not have go.
    void ChoosePeakKinetics(int peak, analysis::Kinetics kinetics);
    bool KineticsChosen(int peak) const { return peaks_.kinetics.contains(peak); }
    bool HasKineticsChoices() const { return !peaks_.kinetics.empty(); }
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

    // What a fit of the curve alone was made of: its file, how it was read, the range as typed
    // and the settings it was given; what vorn-cli is told to make the same fit
    // (FitCommandLine.h).
    struct FitSource {
        QString path;
        std::string record;
        analysis::ReadOptions reading;
        QString rangeFrom;
        QString rangeTo;
        analysis::FitSettings settings;
    };
    // The next fit's, as SettingsOfFit (throwing its messages); none without a curve or for a
    // series.
    std::optional<FitSource> NextFitSource() const;
    // The fit shown's, when this session made it; none for a fit kept from before (a record, a
    // session file), a series', or none.
    const std::optional<FitSource>& ShownFitSource() const { return shownSource_; }

    // Starts the fit of the curve shown, or of the series, with SettingsOfFit (throwing before
    // anything changes). A fit while another runs replaces it: the earlier one is told to stop,
    // and its outcome is dropped when it comes. Nothing happens without a curve.
    void Fit();
    // Ends a running fit at its next question; the session keeps what it had.
    void CancelFit();
    bool IsFitting() const { return task_ != nullptr; }
    const Progress& CurrentProgress() const { return progress_; }

    // The records of the files open and of those opened before, the most recent first.
    std::vector<KeptRecord> Records() const;
    // Takes records kept elsewhere (between starts, a session file) for their files, over those
    // the session has; the files open take theirs when they are opened again.
    void AddRecords(const std::vector<KeptRecord>& records);
    // Opens the files of a record with it, as kept: its settings and its last fit, without
    // fitting. A record of other points than the files now have keeps its settings alone.
    void OpenRecord(const KeptRecord& kept);

    // What is kept between starts of the program: the user's values, not a file's, and the files'
    // records.
    void Restore(const PageSettings& settings);
    void Keep(PageSettings& settings) const;

signals:
    // Other curves were opened, or read again into other points: the fit shown is theirs (their
    // record's), or none, the first curve shown.
    void CurvesChanged();
    // Another curve of the series is shown; Curve and Result are now its own.
    void ShownCurveChanged(int curve);
    // A fit has given its result; of a series, the curve shown has its part.
    void ResultChanged();
    // Values held or let go, ranges, starts, or a peak's kinetics chosen, without another result.
    void HoldsChanged();
    // A setting of the curves or of the fit changed: by the user, by a file that said its values,
    // by the record of the files opened, or by the choices of the peaks, whose fit has the
    // table's count.
    void SettingsChanged();
    // IsBusy() has changed: a fit or a read started, ended or was dropped for another one.
    void BusyChanged(bool busy);
    void ProgressChanged();
    // A fit has ended, after its result if it gave one: `error` is the message of a fit that
    // failed, empty for a result and for a cancel.
    void FitEnded(const std::string& error);
    // A read started by StartOpen, StartOpenSeriesList or StartSetReading has ended, after
    // CurvesChanged if it read the files: `error` is the message of a read that failed, empty
    // for curves and for a cancel.
    void ReadEnded(const std::string& error);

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

    // What an open reads, and what it opens the files with once they are read: the options, the
    // record they come with, a series list's β and areas.
    struct Opening {
        QStringList paths;
        analysis::ReadOptions options;
        CurveRecord record;
        bool recordGiven = false;
        std::vector<analysis::SeriesListEntry> listed;
    };
    // The opening of `paths` with the options given, or those of their record; `given` a record
    // to open them with instead of the one kept for them. Throws for options that name one
    // column twice.
    Opening Prepare(const QStringList& paths, std::optional<analysis::ReadOptions> options,
                    const CurveRecord* given = nullptr) const;
    // Reads `paths` at once, as Prepare opens them.
    void Load(const QStringList& paths, std::optional<analysis::ReadOptions> options,
              const CurveRecord* given = nullptr);
    // Opens the curves read for `opening`.
    void Take(Opening opening, CurvesRead read);
    static std::vector<analysis::SeriesListEntry> ListedValues(const QString& listPath,
                                                               QStringList& paths);
    void StartReading(Opening opening);
    void DropReading();
    void FinishReading(ReadingTask* task);
    CurveRecord CurrentRecord() const;
    void TakeRecord(CurveRecord record);
    void RememberRecord();
    static void TakeFileValue(QString& text, std::optional<double> fromFile,
                              std::optional<FileValue>& taken);
    void TakeFileUnit();
    int PeakCountShown() const;
    void ShowFitOfCurve();
    bool ReleaseChoicesNotOf(analysis::Kinetics kinetics, std::optional<int> peak);
    void SetChoices(const FitChoices& choices);
    void FollowPeakCount();
    void StartTask(AnalysisTask* task);
    void DropTask();
    void ShowFitProgress(const analysis::FitProgress& progress);
    void ShowStage(const analysis::StageProgress& stage);
    void ShowCurvesDone(int done, int total);
    void ShowProgress(const QString& text, std::optional<double> fraction);
    void Finish(AnalysisTask* task);

    QStringList paths_;
    // Shared with a fit of a curve alone, which reads it on its thread: replaced, never changed.
    std::shared_ptr<const std::vector<OpenedCurve>> curves_;
    int shown_ = 0;

    // The record of the files open, in parts (CurrentRecord joins them).
    analysis::ReadOptions reading_;
    analysis::ValueSign sign_ = analysis::ValueSign::Automatic;
    QString rangeFrom_;
    QString rangeTo_;
    FitChoices choices_;
    analysis::SeriesMethod method_ = analysis::SeriesMethod::EachCurve;
    // Each curve's β typed for it and area given for it, in the order of the curves.
    std::vector<std::optional<double>> typedRates_;
    std::vector<std::optional<double>> givenAreas_;
    std::vector<analysis::WindowConditions> windows_;
    analysis::RelaxationSettings relaxation_;
    PeakChoices peaks_;
    std::optional<analysis::FitResult> result_;
    FitLines lines_;
    std::optional<analysis::SeriesResult> series_;
    std::vector<FitLines> seriesLines_;
    QByteArray pointsDigest_;
    // The records of the files opened before, by their paths, and their order, the most recent
    // first.
    std::map<QString, CurveRecord> records_;
    QStringList recordOrder_;

    QString heatingRate_;
    QString area_;
    std::optional<FileValue> heatingRateFromFile_;
    std::optional<FileValue> areaFromFile_;
    analysis::CurrentUnit unit_ = analysis::DefaultUnit;
    std::optional<FileUnit> unitFromFile_;
    bool unitChosen_ = false;

    AnalysisTask* task_ = nullptr;
    // What the running fit and the fit shown were made of, for a curve alone.
    std::optional<FitSource> runningSource_;
    std::optional<FitSource> shownSource_;
    ReadingTask* readingTask_ = nullptr;
    std::optional<Opening> opening_;
    Progress progress_;
    // The progress text without the time, which the clock's timer adds every second.
    QString progressText_;
    QElapsedTimer fitClock_;
    QTimer clockTimer_;
    int curvesDone_ = 0;
    // The stage the fit has told last, and of the search of the counts the furthest fraction.
    std::optional<analysis::StageProgress> stage_;
    double countsFraction_ = 0;
};

} // namespace vorn
