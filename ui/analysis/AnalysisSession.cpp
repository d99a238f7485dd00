/*
 * Keeps the curves of the open files, what is chosen for fitting them and the fit shown, and tells
 * the views of changes by signals. Opening runs from Prepare, which picks the record and read
 * options, through a read by ReadingTask to Take, which installs the curves; Load does this in one
 * call, StartReading and FinishReading around a background task. Fit turns the fields into
 * settings for an AnalysisTask, and Finish stores its outcome. typedRates_, givenAreas_ and
 * windows_ run parallel to curves_ and must change size with it. The read and the fit share one
 * clock, one timer and one progress text, so code that ends either looks at the other before it
 * reports idle where both may run.
 */
#include "ui/analysis/AnalysisSession.h"

#include "analysis/AnalysisError.h"
#include "analysis/KineticParameters.h"
#include "analysis/Messages.h"
#include "analysis/ReadInstrumentFile.h"
#include "analysis/SeriesList.h"
#include "calc/DecimalSeparator.h"
#include "calc/TextToNumber.h"
#include "results/NumberText.h"
#include "ui/analysis/AnalysisTask.h"
#include "ui/analysis/PageSettings.h"
#include "ui/analysis/ReadingTask.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// Thrown by Prepare as the text of an EAnalysisError.
const char* const SameColumns = "温度の列と値の列は別の列にして下さい";

QString TextOf(double value) {
    return QString::fromStdString(NumberText(value));
}

// Gives the path as bytes in the encoding of the system's file names; ListedValues goes the other
// way with decodeName for the files a list names.
std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The files of a record, as the session keeps it.
QString KeyOf(const QStringList& paths) {
    // Records splits the key at the same newline to get the paths back, so the two must change
    // together. The order of the paths counts: the same files in another order make another
    // record.
    return paths.join(QLatin1Char('\n'));
}

bool SameRecords(const std::vector<AnalysisSession::OpenedCurve>& a,
                 const std::vector<AnalysisSession::OpenedCurve>& b) {
    // The form of std::equal with both ends also compares the lengths, so a read that gives one
    // curve more is a difference. The points are not compared here; Take checks their digest
    // beside this.
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const AnalysisSession::OpenedCurve& x, const AnalysisSession::OpenedCurve& y) {
            return x.path == y.path && x.curve.record == y.curve.record;
        });
}

// The text of a stage of a fit as the progress display names it.
QString StageText(const analysis::StageProgress& stage) {
    // Step 2 of 5 adds " (2 / 5)"; a stage that reports no steps adds nothing.
    const QString steps =
        stage.steps > 0 ? QStringLiteral(" (%1 / %2)").arg(stage.step).arg(stage.steps) : QString();
    // The second analysis of counts, by the Poisson likelihood, goes through the stages again.
    const QString objective = stage.likelihood == analysis::Likelihood::Poisson
                                  ? QStringLiteral("ポアソン尤度: ")
                                  : QString();
    switch (stage.stage) {
    case analysis::FitStage::Counts:
        return QStringLiteral("解析中  ") + objective + QStringLiteral("ピーク数の探索");
    case analysis::FitStage::Refit:
        return QStringLiteral("解析中  ") + objective + QStringLiteral("各ピーク数の再フィット") +
               steps;
    case analysis::FitStage::Kinetics:
        return QStringLiteral("解析中  ") + objective + QStringLiteral("反応速度論の選択") + steps;
    case analysis::FitStage::EnergyIntervals:
        return QStringLiteral("解析中  ") + objective + QStringLiteral("E の尤度プロファイル");
    case analysis::FitStage::PoissonProbe:
        return QStringLiteral("解析中  ポアソン尤度でのフィット (目的関数の選択)");
    }
    // Reached for a stage value without a case above, so the display still has a text.
    return QStringLiteral("解析中");
}

} // namespace

// curves_ starts as an empty vector, not as null, which is why the methods below ask
// curves_->empty() without a check of the pointer.
AnalysisSession::AnalysisSession(QObject* parent)
    : QObject(parent), curves_(std::make_shared<const std::vector<OpenedCurve>>()),
      heatingRate_(TextOf(analysis::DefaultHeatingRate)), area_(TextOf(analysis::DefaultArea)) {
    // The time since the fit started, every second, whether the fit tells anything or not.
    clockTimer_.setInterval(1000);
    // Shows the same text and fraction again, so that the seconds are what changes. progressText_
    // holds the text without the time; if the shown text were passed back instead, the time would
    // be appended to it again at each tick.
    connect(&clockTimer_, &QTimer::timeout, this, [this] {
        if (task_ != nullptr || readingTask_ != nullptr) {
            ShowProgress(progressText_, progress_.fraction);
        }
    });
}

// Looks through the children instead of using task_ and readingTask_: DropTask and DropReading
// clear those pointers while the replaced task is still running, and it stays a child until it
// finishes.
AnalysisSession::~AnalysisSession() {
    // Every fit still running, the current one and those it replaced, is told to stop before
    // their tasks, children of the session, wait for them one by one.
    for (AnalysisTask* task : findChildren<AnalysisTask*>()) {
        task->RequestStop();
    }
    for (ReadingTask* task : findChildren<ReadingTask*>()) {
        task->RequestStop();
    }
}

// Reads within the call. The same paths do nothing while curves are open; an empty session tries
// them again. The background read is cancelled first, as its end would otherwise replace the
// curves opened here.
void AnalysisSession::Open(const QStringList& paths) {
    if (!paths.isEmpty() && (paths != paths_ || curves_->empty())) {
        CancelRead();
        Load(paths, std::nullopt);
    }
}

// Returns once the read has begun; its end is told by ReadEnded. Prepare comes first, so if it
// throws, a read already running goes on.
void AnalysisSession::StartOpen(const QStringList& paths) {
    if (!paths.isEmpty() && (paths != paths_ || curves_->empty())) {
        StartReading(Prepare(paths, std::nullopt));
    }
}

// The lines of a series list, in their order, and its files.
std::vector<analysis::SeriesListEntry> AnalysisSession::ListedValues(const QString& listPath,
                                                                     QStringList& paths) {
    // Fills paths so that paths[i] is the file of entry i of the result; Take depends on that
    // match. The errors are thrown before the callers touch the session.
    QFile file(listPath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw analysis::EAnalysisError(
            analysis::messages::FillAll(analysis::messages::CannotReadFile, {LocalPath(listPath)}));
    }
    // One byte more than the limit is asked for, so a file that is too long shows itself by its
    // size without being read whole. A zero byte marks a file that is not text.
    const QByteArray text = file.read(analysis::MaxSeriesListBytes + 1);
    if (text.size() > static_cast<qsizetype>(analysis::MaxSeriesListBytes) || text.contains('\0')) {
        throw analysis::EAnalysisError(
            analysis::messages::FillAll(analysis::messages::ListNotText, {LocalPath(listPath)}));
    }
    std::vector<analysis::SeriesListEntry> entries =
        analysis::ReadSeriesList(text.toStdString(), LocalPath(listPath));
    paths.clear();
    for (const analysis::SeriesListEntry& entry : entries) {
        // The entry holds the name as local bytes, the form LocalPath gives for messages and
        // reports.
        paths.append(QFile::decodeName(QByteArray::fromStdString(entry.file)));
    }
    // A list without files is refused here, because Take reads an empty list of entries as "not
    // opened from a list" and would leave the values alone.
    if (paths.isEmpty()) {
        throw analysis::EAnalysisError(analysis::messages::FillAll(
            analysis::messages::ListWithoutCurves, {LocalPath(listPath)}));
    }
    return entries;
}

// The list is read before the running read is cancelled, so a list that cannot be used leaves that
// read going.
void AnalysisSession::OpenSeriesList(const QString& listPath) {
    QStringList paths;
    auto listed = ListedValues(listPath, paths);
    CancelRead();
    Opening opening = Prepare(paths, std::nullopt);
    // The values of the lines travel with the opening and are applied by Take, since how many
    // curves a file holds is known only after the read.
    opening.listed = std::move(listed);
    CurvesRead read = ReadingTask::Read(paths, opening.options);
    Take(std::move(opening), std::move(read));
}

// As OpenSeriesList, but the list alone is read within the call and the curve files in the
// background. An error in the list is thrown at once; one in the curve files comes with ReadEnded.
void AnalysisSession::StartOpenSeriesList(const QString& listPath) {
    QStringList paths;
    auto listed = ListedValues(listPath, paths);
    Opening opening = Prepare(paths, std::nullopt);
    opening.listed = std::move(listed);
    StartReading(std::move(opening));
}

// While files are open, they are read again with the options, and reading_ changes in Take after
// the read has succeeded.
void AnalysisSession::SetReading(const analysis::ReadOptions& options) {
    CancelRead();
    // With nothing open the options are just stored; Prepare finds them through CurrentRecord when
    // the first files are opened.
    if (curves_->empty()) {
        reading_ = options;
        emit SettingsChanged();
        return;
    }
    Load(paths_, options);
}

// Without open curves there is nothing to read, so the options are stored at once and no ReadEnded
// follows, unless a running read is cancelled by it.
void AnalysisSession::StartSetReading(const analysis::ReadOptions& options) {
    if (curves_->empty()) {
        SetReading(options);
        return;
    }
    StartReading(Prepare(paths_, options));
}

// Changes nothing in the session, so a throw leaves the open files, the settings and the fit as
// they were. What it works out waits in the Opening until Take.
AnalysisSession::Opening AnalysisSession::Prepare(const QStringList& paths,
                                                  std::optional<analysis::ReadOptions> given,
                                                  const CurveRecord* record) const {
    const bool sameFiles = !curves_->empty() && paths == paths_;
    // The record the files are opened with: the one given, theirs while they are open, the one
    // kept for them; files opened for the first time start from the defaults, and the first of
    // all from what was chosen before it.
    Opening opening;
    opening.paths = paths;
    opening.recordGiven = record != nullptr;
    CurveRecord& incoming = opening.record;
    if (record != nullptr) {
        incoming = *record;
    } else if (sameFiles) {
        incoming = CurrentRecord();
    } else if (const auto kept = records_.find(KeyOf(paths)); kept != records_.end()) {
        incoming = kept->second;
    } else if (curves_->empty()) {
        // The general choices made before any file was open are kept, while the fit and the values
        // of single curves go, as there are no curves yet for them to belong to.
        incoming = CurrentRecord();
        incoming.ForgetFit();
        incoming.typedRates.clear();
        incoming.givenAreas.clear();
        incoming.windows.clear();
    }
    analysis::ReadOptions& options = opening.options;
    // Options given by the caller win over those of the record, whichever record was picked.
    options = given.value_or(incoming.reading);
    // The columns count only as a pair. A temperature column chosen without a value column is
    // dropped, and both go back to the automatic choice.
    if (options.temperatureColumn.has_value() != options.valueColumn.has_value()) {
        options.temperatureColumn.reset();
        options.valueColumn.reset();
    }
    if (options.temperatureColumn && options.temperatureColumn == options.valueColumn) {
        throw analysis::EAnalysisError(SameColumns);
    }
    // Set at each opening, over whatever the options bring. CurrentRecord puts '.' in its place,
    // so a kept record does not carry the separator of the time it was made.
    options.decimalSeparator = DecimalSeparator();
    return opening;
}

// Does in one call what StartReading and FinishReading split around a background task. What
// Prepare or the read throws goes to the caller before Take has changed the session.
void AnalysisSession::Load(const QStringList& paths, std::optional<analysis::ReadOptions> given,
                           const CurveRecord* record) {
    Opening opening = Prepare(paths, given, record);
    // Read first: a file that cannot be read changes nothing.
    CurvesRead read = ReadingTask::Read(paths, opening.options);
    Take(std::move(opening), std::move(read));
}

// Installs the curves that were read together with their record. The order matters: the old record
// is put away while the old curves are still in place, then the new curves go in, then their
// settings and fit, then the values of the list and of the files, and the signals last.
void AnalysisSession::Take(Opening opening, CurvesRead read) {
    const QStringList& paths = opening.paths;
    // Compared with the files open now, which need not be those that were open when Prepare ran.
    const bool sameFiles = !curves_->empty() && paths == paths_;
    std::vector<OpenedCurve>& curves = read.curves;
    // The curves come in the order of the list's lines, a sequence file's records together.
    const auto takeListed = [&] {
        if (opening.listed.empty()) {
            return;
        }
        std::size_t curve = 0;
        for (std::size_t line = 0; line < opening.listed.size(); ++line) {
            for (; curve < curves_->size() &&
                   (*curves_)[curve].path == paths[static_cast<qsizetype>(line)];
                 ++curve) {
                typedRates_[curve] = opening.listed[line].heatingRate;
                givenAreas_[curve] = opening.listed[line].area;
                windows_[curve] = opening.listed[line].window;
            }
        }
    };
    // Options that give the same points (the automatic columns named as they are) keep the fit
    // and the table: nothing the user sees has changed.
    if (sameFiles && !opening.recordGiven && read.digest == pointsDigest_ &&
        SameRecords(curves, *curves_)) {
        reading_ = opening.options;
        // A list opened over the same files still brings its rates, areas and windows, although
        // the curves stay.
        takeListed();
        emit SettingsChanged();
        return;
    }
    // The fit still running is of the old points; its result would otherwise be shown over the new
    // curves.
    DropTask();
    if (!sameFiles) {
        // Must come before paths_ and curves_ are replaced, since the record is made from both and
        // from the settings still in place.
        RememberRecord();
    }
    CurveRecord& incoming = opening.record;
    // The open files read again keep what was chosen for them while they were read.
    if (sameFiles && !opening.recordGiven) {
        incoming = CurrentRecord();
    }
    // Set after the line above may have replaced the whole record with the present one, which has
    // the old options.
    incoming.reading = opening.options;
    // A fit, and what was told of its peaks, belong to the points it was of.
    if (incoming.points != read.digest) {
        incoming.ForgetFit();
    }
    incoming.points = read.digest;
    // Values per curve are kept only if they can be matched to the curves. A record with three
    // rates for a file that now gives four curves starts without them, as a rate might otherwise
    // land on another curve. For files read again the record names must agree too.
    if (incoming.typedRates.size() != curves.size() ||
        (sameFiles && !SameRecords(curves, *curves_))) {
        incoming.typedRates.assign(curves.size(), std::nullopt);
        incoming.givenAreas.assign(curves.size(), std::nullopt);
        incoming.windows.assign(curves.size(), {});
    }
    // A record may hold fewer areas or windows than rates. The curves without one get an empty
    // entry, so the three vectors have the size of curves_ from here on.
    incoming.givenAreas.resize(curves.size());
    incoming.windows.resize(curves.size());
    paths_ = paths;
    // A new vector is put in place instead of changing the old one: a dropped fit may still be
    // working on the old curves and keeps them alive by its own share.
    curves_ = std::make_shared<const std::vector<OpenedCurve>>(std::move(curves));
    shown_ = 0;
    // Needs the new curves_ and shown_ already set, as it compares the record's fit with them and
    // works out lines from them.
    TakeRecord(std::move(incoming));
    // After TakeRecord, which has just written the record's own rates, areas and windows; the
    // values of the list go over them.
    takeListed();
    // A results file saved by Vorn tells the heating rate and the area of its calculation. They
    // belong to that file: the next file without them gets back the user's own values, unless
    // the user has typed others since. A series' curves each have their own from their files, and
    // the fields hold the user's.
    const analysis::MeasuredCurve* alone = IsSeries() ? nullptr : Curve();
    TakeFileValue(heatingRate_, alone ? alone->heatingRate : std::nullopt, heatingRateFromFile_);
    TakeFileValue(area_, alone ? alone->area : std::nullopt, areaFromFile_);
    TakeFileUnit();
    // A unit chosen by the user held for the curves before; for these, a unit given by a file
    // counts again in UnitOfCurve.
    unitChosen_ = false;
    // The views find their rows again before anything shows the settings.
    emit CurvesChanged();
    emit SettingsChanged();
}

// Replaces a read that is still running. The opening waits in opening_ until FinishReading hands
// it to Take, so the session keeps its curves and settings while the files are read.
void AnalysisSession::StartReading(Opening opening) {
    DropReading();
    auto* task = new ReadingTask(opening.paths, opening.options, this);
    readingTask_ = task;
    opening_ = std::move(opening);
    connect(task, &ReadingTask::FilesRead, this, [this](int done, int total) {
        // The share of files done moves the bar: 1 of 4 gives 0.25.
        ShowProgress(QStringLiteral("読み込み中  ファイル %1 / %2").arg(done).arg(total),
                     static_cast<double>(done) / total);
    });
    connect(task, &ReadingTask::Finished, this, [this, task] { FinishReading(task); });
    fitClock_.start();
    const int files = static_cast<int>(opening_->paths.size());
    progressText_ = files > 1 ? QStringLiteral("読み込み中  ファイル 0 / %1").arg(files)
                              : QStringLiteral("読み込み中");
    // Written directly, not through ShowProgress, so the text starts without a time. A single file
    // has no fraction, as there is nothing to count before it is done.
    progress_ = {progressText_, files > 1 ? std::optional(0.0) : std::nullopt};
    clockTimer_.start();
    // A fit that is running has already reported the session busy.
    if (task_ == nullptr) {
        emit BusyChanged(true);
    }
    emit ProgressChanged();
}

// For a read that is called off: unlike DropReading it also emits ReadEnded, with an empty error,
// so that whoever waits for the end of the read hears of it.
void AnalysisSession::CancelRead() {
    if (readingTask_ == nullptr) {
        return;
    }
    DropReading();
    emit ReadEnded({});
}

void AnalysisSession::DropReading() {
    if (readingTask_ == nullptr) {
        return;
    }
    // The read ends within moments, and its task with it; nothing waits for it here.
    readingTask_->RequestStop();
    // Cuts the connections to the session alone. FinishReading must not run for a dropped task, as
    // it would take opening_, which is emptied here and may then belong to the next read.
    disconnect(readingTask_, nullptr, this, nullptr);
    // The task is its own receiver here, so this connection holds without the session's pointer
    // and frees the task when it ends.
    connect(readingTask_, &ReadingTask::Finished, readingTask_, &QObject::deleteLater);
    readingTask_ = nullptr;
    opening_.reset();
    // While a fit runs it still needs the timer, and the session stays busy.
    if (task_ == nullptr) {
        clockTimer_.stop();
        emit BusyChanged(false);
    }
}

// Ends the background read: takes its outcome, clears the members of the read, installs the curves
// and then reports. A failed read skips Take, so the open files stay as they were.
void AnalysisSession::FinishReading(ReadingTask* task) {
    ReadOutcome outcome = task->TakeOutcome();
    task->deleteLater();
    // Cleared before Take emits its signals, so that their receivers find the read over.
    readingTask_ = nullptr;
    // Moved out and the member emptied before Take: a receiver of its signals may start another
    // read, which fills opening_ anew.
    Opening opening = std::move(*opening_);
    opening_.reset();
    if (task_ == nullptr) {
        clockTimer_.stop();
    }
    std::string error = outcome.error;
    if (outcome.read) {
        // Installing the curves needs memory of its own, for the copies and lines of a kept fit
        // for instance. Running out of it is told by ReadEnded instead of leaving a slot as an
        // exception.
        try {
            Take(std::move(opening), std::move(*outcome.read));
        } catch (const std::bad_alloc&) {
            error = messages::OutOfMemory;
        }
    }
    // Asked again after Take, which may have dropped the fit that was running when the read ended.
    if (task_ == nullptr) {
        emit BusyChanged(false);
    }
    emit ReadEnded(error);
}

// A snapshot of the settings and the fit in place, without the texts for heating rate and area or
// the unit, which belong to the session and not to a set of files. TakeRecord is its counterpart,
// so a member added here has to be put back there.
CurveRecord AnalysisSession::CurrentRecord() const {
    CurveRecord record;
    record.reading = reading_;
    // A fixed value, so records do not differ by the separator in use; Prepare sets the real one
    // before a read.
    record.reading.decimalSeparator = '.';
    record.sign = sign_;
    record.rangeFrom = rangeFrom_;
    record.rangeTo = rangeTo_;
    record.choices = choices_;
    record.method = method_;
    record.typedRates = typedRates_;
    record.givenAreas = givenAreas_;
    record.windows = windows_;
    record.peaks = peaks_;
    // For a series, result_ is just a copy of the fit of the curve shown, made by ShowFitOfCurve,
    // so the series is kept instead.
    if (IsSeries()) {
        record.series = series_;
    } else {
        record.result = result_;
    }
    record.points = pointsDigest_;
    return record;
}

// Puts a record in place of the settings and fit of the session. curves_ and shown_ must already
// be those the record is for. It emits nothing; Take does so when the rest is set too.
void AnalysisSession::TakeRecord(CurveRecord record) {
    reading_ = record.reading;
    sign_ = record.sign;
    rangeFrom_ = record.rangeFrom;
    rangeTo_ = record.rangeTo;
    choices_ = record.choices;
    method_ = record.method;
    typedRates_ = std::move(record.typedRates);
    givenAreas_ = std::move(record.givenAreas);
    windows_ = std::move(record.windows);
    pointsDigest_ = record.points;
    // A fit kept for a curve alone, or for a series of as many curves, is shown again as it was.
    result_.reset();
    shownSource_.reset();
    lines_ = {};
    series_.reset();
    seriesLines_.clear();
    peaks_ = {};
    // A kept series with another number of curves is left out, since its fits are matched to the
    // curves by place.
    if (IsSeries() && record.series && record.series->curves.size() == curves_->size()) {
        series_ = std::move(record.series);
        for (std::size_t i = 0; i < curves_->size(); ++i) {
            // The lines are not part of a record and are worked out again from the curve and its
            // fit.
            seriesLines_.push_back(LinesOfFit((*curves_)[i].curve, series_->curves[i].fit));
        }
        ShowFitOfCurve();
    } else if (!IsSeries() && record.result) {
        result_ = std::move(record.result);
        lines_ = LinesOfFit(*Curve(), *result_);
        // Taken only along with the fit, because holds, bounds and starts name its peaks by their
        // place. For a series, or without a fit, they stay empty.
        peaks_ = std::move(record.peaks);
    }
}

// Puts the open files' record at the front of recordOrder_, the most recent first. Taking the key
// out before adding it keeps it there once, and each key in the order has its entry in records_,
// which Records relies on.
void AnalysisSession::RememberRecord() {
    if (curves_->empty()) {
        return;
    }
    const QString key = KeyOf(paths_);
    records_[key] = CurrentRecord();
    recordOrder_.removeAll(key);
    recordOrder_.prepend(key);
}

// Say the user's text is 5 and a file tells 10: the field shows 10 and 5 is remembered. A next
// file with 20 shows 20 and still remembers 5; one without a value brings 5 back. If the user
// types 7 over the 10, the memory is dropped and 7 is the user's. Typing the very text already
// shown cannot be told from leaving it.
void AnalysisSession::TakeFileValue(QString& text, std::optional<double> fromFile,
                                    std::optional<FileValue>& taken) {
    if (taken && text != taken->shown) {
        taken.reset(); // typed over: the user's now
    }
    if (fromFile) {
        const QString shown = TextOf(*fromFile);
        // The text remembered from before the first file is passed on; the field's present text
        // would be the previous file's value.
        taken = FileValue{taken ? taken->userText : text, shown};
        text = shown;
    } else if (taken) {
        text = taken->userText;
        taken.reset();
    }
}

// Does for the unit what TakeFileValue does for a text: the user's unit comes back once the files
// no longer agree on one. It reads the first curve, so there must be at least one.
void AnalysisSession::TakeFileUnit() {
    if (unitFromFile_ && unit_ != unitFromFile_->shown) {
        unitFromFile_.reset(); // chosen since: the user's now
    }
    // Curves whose files disagree, or of which one says nothing, leave the unit to the user: each
    // curve that says its unit keeps its own (UnitOfCurve), the others take the user's.
    const std::optional<analysis::CurrentUnit> said = curves_->front().curve.unit;
    // If the first curve says no unit, this is false at once. Otherwise a single curve with
    // another unit, or with none, is enough to make it false.
    const bool agree =
        said && std::all_of(curves_->begin(), curves_->end(),
                            [&](const OpenedCurve& c) { return c.curve.unit == said; });
    if (agree) {
        unitFromFile_ = FileUnit{unitFromFile_ ? unitFromFile_->user : unit_, *said};
        unit_ = *said;
    } else if (unitFromFile_) {
        unit_ = unitFromFile_->user;
        unitFromFile_.reset();
    }
}

// A curve alone has index 0, which is shown already, so a call for it returns here and the fit in
// result_ is not touched. Past this check the curves are a series.
void AnalysisSession::ShowCurve(int curve) {
    if (curve == shown_ || curve < 0 || curve >= static_cast<int>(curves_->size())) {
        return;
    }
    shown_ = curve;
    ShowFitOfCurve();
    emit ShownCurveChanged(curve);
}

// Copies the fit of the curve shown out of the series into result_ and lines_, so that the peak
// count and the other methods work as for a curve alone. A curve without a fit empties both.
void AnalysisSession::ShowFitOfCurve() {
    const analysis::FitResult* fit = FitOfCurve(shown_);
    if (fit != nullptr) {
        result_ = *fit;
        // The source describes the fit of a curve alone; a fit out of a series has none.
        shownSource_.reset();
        lines_ = *LinesOfCurve(shown_);
    } else {
        result_.reset();
        lines_ = {};
    }
}

// No signal for an unchanged text, so a view that writes its field back when settings change does
// not go round in a loop. The other setters that compare first do so to the same effect.
void AnalysisSession::SetHeatingRateText(const QString& text) {
    if (text != heatingRate_) {
        heatingRate_ = text;
        emit SettingsChanged();
    }
}

void AnalysisSession::SetAreaText(const QString& text) {
    if (text != area_) {
        area_ = text;
        emit SettingsChanged();
    }
}

// Sets the field's unit, which by itself counts for curves whose files say none; ChooseUnit makes
// it count for the others as well.
void AnalysisSession::SetUnit(analysis::CurrentUnit unit) {
    if (unit != unit_) {
        unit_ = unit;
        emit SettingsChanged();
    }
}

void AnalysisSession::ChooseUnit(analysis::CurrentUnit unit) {
    // Set before SetUnit emits, so receivers that ask UnitOfCurve already get the chosen unit.
    unitChosen_ = true;
    SetUnit(unit);
}

// The user's explicit choice comes first, then the unit the file gives, then the field's.
analysis::CurrentUnit AnalysisSession::UnitOfCurve(const analysis::MeasuredCurve& curve) const {
    return unitChosen_ ? unit_ : curve.unit.value_or(unit_);
}

void AnalysisSession::SetSign(analysis::ValueSign sign) {
    if (sign != sign_) {
        sign_ = sign;
        emit SettingsChanged();
    }
}

// Both ends are set together, so a change of the two sends one signal. The texts are kept as typed
// and turned into numbers when a fit is prepared.
void AnalysisSession::SetRange(const QString& from, const QString& to) {
    if (from != rangeFrom_ || to != rangeTo_) {
        rangeFrom_ = from;
        rangeTo_ = to;
        emit SettingsChanged();
    }
}

// A blank end stays unset. The fields are in the scale of the file, so for a file in Celsius
// CelsiusZero is added to each typed end: 100 becomes 100 + CelsiusZero, while otherwise it stays
// 100.
analysis::FitRange AnalysisSession::FitRangeOfFields() const {
    const double offset = reading_.celsius ? analysis::CelsiusZero : 0;
    const auto end = [offset](const QString& typed) -> std::optional<double> {
        const QString text = typed.trimmed();
        if (text.isEmpty()) {
            return std::nullopt;
        }
        return TextToNumber(text.toStdString()) + offset;
    };
    return {end(rangeFrom_), end(rangeTo_)};
}

// The rate typed or listed for the curve, else the one from its file, else none. The index is not
// checked and must be that of an open curve.
std::optional<double> AnalysisSession::OwnHeatingRate(int curve) const {
    const auto at = static_cast<std::size_t>(curve);
    return typedRates_[at] ? typedRates_[at] : (*curves_)[at].curve.heatingRate;
}

bool AnalysisSession::HeatingRateTyped(int curve) const {
    return typedRates_[static_cast<std::size_t>(curve)].has_value();
}

// Passing no rate removes the typed one, and the rate of the file counts again.
void AnalysisSession::SetCurveHeatingRate(int curve, std::optional<double> rate) {
    if (curve < 0 || curve >= static_cast<int>(curves_->size())) {
        return;
    }
    typedRates_[static_cast<std::size_t>(curve)] = rate;
    emit SettingsChanged();
}

// The reference is into windows_, which is replaced when files are opened; it should not be kept
// across that.
const analysis::WindowConditions& AnalysisSession::CurveWindow(int curve) const {
    return windows_[static_cast<std::size_t>(curve)];
}

void AnalysisSession::SetCurveWindow(int curve, const analysis::WindowConditions& window) {
    if (curve < 0 || curve >= static_cast<int>(curves_->size())) {
        return;
    }
    windows_[static_cast<std::size_t>(curve)] = window;
    emit SettingsChanged();
}

// The settings are not compared, so this signals a change even when they are the same.
void AnalysisSession::SetRelaxation(const analysis::RelaxationSettings& relaxation) {
    relaxation_ = relaxation;
    emit SettingsChanged();
}

// The record name is appended because curves from one file share its path and would otherwise have
// the same name in a report.
std::string AnalysisSession::ReportName(int curve) const {
    const OpenedCurve& c = (*curves_)[static_cast<std::size_t>(curve)];
    return LocalPath(c.path) + c.curve.record;
}

// Gathers for a series fit what each curve is fitted with. With 5 typed, 10 in the file and 20 in
// the field, the rate is 5; without the typed one it is 10, and with neither 20. The area goes
// from the given one to the file's, and stays unset without either.
std::vector<analysis::SeriesCurve> AnalysisSession::SeriesCurves(double fieldRate) const {
    std::vector<analysis::SeriesCurve> series;
    for (int i = 0; i < static_cast<int>(curves_->size()); ++i) {
        const auto at = static_cast<std::size_t>(i);
        // A copy, since the unit is written into it and the curves in curves_ are shared and
        // constant.
        analysis::MeasuredCurve curve = (*curves_)[at].curve;
        curve.unit = UnitOfCurve(curve);
        const std::optional<double> area = givenAreas_[at] ? givenAreas_[at] : curve.area;
        series.push_back({std::move(curve),
                          ReportName(i),
                          OwnHeatingRate(i).value_or(fieldRate),
                          area,
                          windows_[at],
                          {},
                          {}});
    }
    return series;
}

// The setters for single choices copy choices_, change one member and come through here, so the
// comparison and the signal are in one place.
void AnalysisSession::SetChoices(const FitChoices& choices) {
    if (choices != choices_) {
        choices_ = choices;
        emit SettingsChanged();
    }
}

// Without a fit this is 0, so the methods that check a peak's index against it refuse every index
// and loops over the peaks do nothing.
int AnalysisSession::PeakCountShown() const {
    return result_ ? static_cast<int>(result_->peaks.size()) : 0;
}

// With 3 peaks shown, choosing 3 keeps what was told of the peaks. Choosing 4, or leaving the
// count to the analysis, drops it, as places in the shown fit would no longer name the same peaks;
// an unset count compares as different from every number.
void AnalysisSession::SetPeakCount(std::optional<int> count) {
    FitChoices choices = choices_;
    choices.peakCount = count;
    SetChoices(choices);
    if (!peaks_.Empty() && count != PeakCountShown()) {
        peaks_ = {};
        emit HoldsChanged();
    }
}

void AnalysisSession::SetBackground(std::optional<analysis::Background> background) {
    FitChoices choices = choices_;
    choices.background = background;
    SetChoices(choices);
}

// One kinetics for the whole curve takes the place of those chosen for single peaks. If it is a
// given one, holds and bounds of quantities it does not have are released too.
void AnalysisSession::SetKinetics(const KineticsSetting& kinetics) {
    FitChoices choices = choices_;
    choices.kinetics = kinetics;
    SetChoices(choices);
    // Asked before the map is cleared, to know whether HoldsChanged is due.
    bool released = !peaks_.kinetics.empty();
    peaks_.kinetics.clear();
    if (kinetics.mode == KineticsSetting::Mode::Given) {
        // The call stands first in the expression, as it has to run even when released is already
        // true.
        released = ReleaseChoicesNotOf(kinetics.kinetics, std::nullopt) || released;
    }
    if (released) {
        emit HoldsChanged();
    }
}

void AnalysisSession::SetRobust(bool robust) {
    FitChoices choices = choices_;
    choices.robust = robust;
    SetChoices(choices);
}

void AnalysisSession::SetMethod(analysis::SeriesMethod method) {
    if (method != method_) {
        method_ = method;
        emit SettingsChanged();
    }
}

// Describes the fit that would start now, in the form Fit stores in runningSource_, so that it can
// be compared with a finished one; a member added to one has to be added to the other. A series
// has none.
std::optional<AnalysisSession::FitSource> AnalysisSession::NextFitSource() const {
    if (Curve() == nullptr || IsSeries()) {
        return std::nullopt;
    }
    return FitSource{paths_.front(), Curve()->record, reading_,
                     rangeFrom_,     rangeTo_,        SettingsOfFit()};
}

// Turns the fields and choices into the settings of a fit without changing the session. Later
// parts override earlier ones: what is told of the peaks sets the peak count, and kinetics chosen
// for peaks turn off the automatic choice.
analysis::FitSettings AnalysisSession::SettingsOfFit() const {
    analysis::FitSettings settings;
    settings.heatingRate = TextToNumber(heatingRate_.toStdString());
    settings.area = TextToNumber(area_.toStdString());
    settings.peakCount = choices_.peakCount;
    settings.background = choices_.background;
    const KineticsSetting::Mode mode = choices_.kinetics.mode;
    // Automatic sets both flags, Standard neither, and Given sets kineticsGiven alone and passes
    // its own kinetics; the first two pass FirstOrder.
    settings.automaticKinetics = mode == KineticsSetting::Mode::Automatic;
    settings.kineticsGiven = mode != KineticsSetting::Mode::Standard;
    settings.kinetics = mode == KineticsSetting::Mode::Given ? choices_.kinetics.kinetics
                                                             : analysis::Kinetics::FirstOrder;
    settings.robust = choices_.robust;
    settings.unit = unit_;
    settings.sign = sign_;
    settings.fitRange = FitRangeOfFields();
    // What is told of the peaks names the shown fit's peaks by their place, so the fit starts
    // from its peaks, in their order.
    if (HasPeakChoices()) {
        settings.peakCount = PeakCountShown();
        settings.startTemperatures = StartTemperatures();
        settings.fixed = FixedParameters();
        settings.bounds = ParameterBounds();
    }
    // A kinetics chosen for a peak: each peak's own, the others' as fitted.
    if (HasKineticsChoices()) {
        settings.automaticKinetics = false;
        for (int peak = 0; peak < PeakCountShown(); ++peak) {
            // One entry for each peak shown, in their order, so that an entry's place names its
            // peak even when a single peak was chosen for.
            settings.peakKinetics.push_back(KineticsOfPeak(peak));
        }
    }
    return settings;
}

std::optional<double> AnalysisSession::Held(int peak, analysis::PeakQuantity quantity) const {
    const auto held = peaks_.holds.find({peak, quantity});
    return held != peaks_.holds.end() ? std::optional(held->second) : std::nullopt;
}

// A fit told of its peaks has as many as the fit shown.
void AnalysisSession::FollowPeakCount() {
    // Choosing the count makes the next fit keep it instead of searching for another. When nothing
    // is told of the peaks any more, the count chosen earlier is left as it is.
    if (HasPeakChoices()) {
        FitChoices choices = choices_;
        choices.peakCount = PeakCountShown();
        SetChoices(choices);
    }
    emit HoldsChanged();
}

// A value holds the quantity of the peak, no value releases it. Peaks are counted from 0 here, and
// an index outside the shown fit is ignored.
void AnalysisSession::Hold(int peak, analysis::PeakQuantity quantity, std::optional<double> value) {
    if (!HoldsOffered() || peak < 0 || peak >= PeakCountShown()) {
        return;
    }
    if (value) {
        peaks_.holds[{peak, quantity}] = *value;
    } else {
        peaks_.holds.erase({peak, quantity});
    }
    FollowPeakCount();
}

std::optional<ParameterRange> AnalysisSession::Bound(int peak,
                                                     analysis::PeakQuantity quantity) const {
    const auto bound = peaks_.bounds.find({peak, quantity});
    return bound != peaks_.bounds.end() ? std::optional(bound->second) : std::nullopt;
}

void AnalysisSession::SetBound(int peak, analysis::PeakQuantity quantity,
                               std::optional<ParameterRange> range) {
    if (!HoldsOffered() || peak < 0 || peak >= PeakCountShown()) {
        return;
    }
    // One finite end makes a bound: from 300 to infinity is kept. A range open at both ends limits
    // nothing and is removed like no range at all.
    if (range && (std::isfinite(range->lower) || std::isfinite(range->upper))) {
        peaks_.bounds[{peak, quantity}] = *range;
    } else {
        peaks_.bounds.erase({peak, quantity});
    }
    FollowPeakCount();
}

std::optional<double> AnalysisSession::Start(int peak) const {
    const auto start = peaks_.starts.find(peak);
    return start != peaks_.starts.end() ? std::optional(start->second) : std::nullopt;
}

// The start lasts for one fit: Finish clears the starts once a fit has come back.
void AnalysisSession::SetStart(int peak, std::optional<double> temperature) {
    if (!HoldsOffered() || peak < 0 || peak >= PeakCountShown()) {
        return;
    }
    if (temperature) {
        peaks_.starts[peak] = *temperature;
    } else {
        peaks_.starts.erase(peak);
    }
    FollowPeakCount();
}

// The holds count the peaks from 0 and the analysis from 1, so a hold on the first peak, place 0,
// is passed on as peak 1. ParameterBounds does the same.
std::vector<analysis::FixedParameter> AnalysisSession::FixedParameters() const {
    std::vector<analysis::FixedParameter> fixed;
    for (const auto& [key, value] : peaks_.holds) {
        fixed.push_back({key.first + 1, key.second, value});
    }
    return fixed;
}

std::vector<analysis::ParameterBound> AnalysisSession::ParameterBounds() const {
    std::vector<analysis::ParameterBound> bounds;
    for (const auto& [key, range] : peaks_.bounds) {
        bounds.push_back({key.first + 1, key.second, range.lower, range.upper});
    }
    return bounds;
}

// A start set for the peak comes first, then a held Tm, then the fitted one. With 400 fitted and
// Tm held at 410 the peak starts at 410, and a start of 420 would win over both. result_ is read
// for each peak, which is sound because the loop is empty without a fit.
std::vector<double> AnalysisSession::StartTemperatures() const {
    std::vector<double> temperatures;
    for (int peak = 0; peak < PeakCountShown(); ++peak) {
        temperatures.push_back(
            Start(peak).value_or(Held(peak, analysis::PeakQuantity::Tm)
                                     .value_or(result_->peaks[static_cast<std::size_t>(peak)].tm)));
    }
    return temperatures;
}

// Removes holds and bounds of quantities the kinetics does not have, for one peak or, without one,
// for all. Starts stay, as they belong to no such quantity. The result tells whether something was
// removed, so the caller can decide about a signal.
bool AnalysisSession::ReleaseChoicesNotOf(analysis::Kinetics kinetics, std::optional<int> peak) {
    const auto other = [&](const auto& entry) {
        return (!peak || entry.first.first == *peak) &&
               !analysis::HasParameter(kinetics, entry.first.second);
    };
    const auto held = std::erase_if(peaks_.holds, other);
    const auto bounded = std::erase_if(peaks_.bounds, other);
    return held + bounded > 0;
}

void AnalysisSession::ChoosePeakKinetics(int peak, analysis::Kinetics kinetics) {
    if (!HoldsOffered() || peak < 0 || peak >= PeakCountShown()) {
        return;
    }
    // Choosing the kinetics the peak was fitted with is the same as no choice, so its entry is
    // removed and KineticsOfPeak falls back to the fit.
    if (kinetics == result_->peaks[static_cast<std::size_t>(peak)].kinetics) {
        peaks_.kinetics.erase(peak);
    } else {
        peaks_.kinetics[peak] = kinetics;
    }
    ReleaseChoicesNotOf(KineticsOfPeak(peak), peak);
    emit HoldsChanged();
}

// Needs a fit and a peak within it when nothing was chosen for the peak; neither is checked here.
analysis::Kinetics AnalysisSession::KineticsOfPeak(int peak) const {
    const auto chosen = peaks_.kinetics.find(peak);
    return chosen != peaks_.kinetics.end()
               ? chosen->second
               : result_->peaks[static_cast<std::size_t>(peak)].kinetics;
}

// Null without a series fit or for an index outside it. The lines are checked as well, so
// LinesOfCurve can index them once this has given a fit. The pointer is into series_ and ends with
// it.
const analysis::FitResult* AnalysisSession::FitOfCurve(int curve) const {
    const auto at = static_cast<std::size_t>(curve);
    return series_ && curve >= 0 && at < series_->curves.size() && at < seriesLines_.size()
               ? &series_->curves[at].fit
               : nullptr;
}

const FitLines* AnalysisSession::LinesOfCurve(int curve) const {
    return FitOfCurve(curve) != nullptr ? &seriesLines_[static_cast<std::size_t>(curve)] : nullptr;
}

// Starts a fit of the curves as they are, in place of one still running. It does nothing during a
// read, whose end may replace the curves. The result shown stays until the new one arrives in
// Finish.
void AnalysisSession::Fit() {
    if (Curve() == nullptr || IsReading()) {
        return;
    }
    analysis::FitSettings settings = SettingsOfFit();
    DropTask();
    fitClock_.start();
    // Left over from the fit before, a later stage would make ShowFitProgress ignore the new fit's
    // reports, and the old fraction would hold the bar forward.
    stage_.reset();
    countsFraction_ = 0;
    if (IsSeries()) {
        // The rate of the field serves the curves that have none of their own.
        std::vector<analysis::SeriesCurve> curves =
            SeriesCurves(settings.heatingRate.value_or(analysis::DefaultHeatingRate));
        // Each curve in its own unit, which the fit takes as the file's word on it.
        settings.unit.reset();
        const int total = static_cast<int>(curves.size());
        curvesDone_ = 0;
        progressText_ = QStringLiteral("解析中  曲線 0 / %1").arg(total);
        progress_ = {progressText_, 0.0};
        StartTask(
            new AnalysisTask(std::move(curves), std::move(settings), method_, relaxation_, this));
    } else {
        progressText_ = QStringLiteral("解析中");
        progress_ = {progressText_, std::nullopt};
        // Copies the settings before they are moved into the task below. Finish passes this on to
        // shownSource_, so the source shown stays that of the fit shown while another runs.
        runningSource_ =
            FitSource{paths_.front(), Curve()->record, reading_, rangeFrom_, rangeTo_, settings};
        // The curve shown, shared with the task: the task keeps all the curves it is one of.
        StartTask(new AnalysisTask(std::shared_ptr<const analysis::MeasuredCurve>(curves_, Curve()),
                                   std::move(settings), this));
    }
}

// Both kinds of fit start here. progressText_ and progress_ must be set before the call, as
// ProgressChanged sends the views to read them.
void AnalysisSession::StartTask(AnalysisTask* task) {
    task_ = task;
    connect(task, &AnalysisTask::Progressed, this, &AnalysisSession::ShowFitProgress);
    connect(task, &AnalysisTask::StageReached, this, &AnalysisSession::ShowStage);
    connect(task, &AnalysisTask::CurvesDone, this, &AnalysisSession::ShowCurvesDone);
    connect(task, &AnalysisTask::Finished, this, [this, task] { Finish(task); });
    clockTimer_.start();
    emit BusyChanged(true);
    emit ProgressChanged();
}

// Only asks the fit to stop. task_ stays set until the task reports its end, so Finish still
// clears up and emits BusyChanged and FitEnded; DropTask does not wait for that.
void AnalysisSession::CancelFit() {
    if (task_ != nullptr) {
        task_->RequestStop();
    }
}

// Lets go of a fit whose outcome is no longer wanted, because the curves change or another fit
// takes its place. The session turns idle at once and no FitEnded follows.
void AnalysisSession::DropTask() {
    if (task_ == nullptr) {
        return;
    }
    task_->RequestStop();
    // Cuts the connections to the session, so that a later end does not reach Finish and clear the
    // next fit's task_. The task then frees itself when it is done.
    disconnect(task_, nullptr, this, nullptr);
    connect(task_, &AnalysisTask::Finished, task_, &QObject::deleteLater);
    task_ = nullptr;
    clockTimer_.stop();
    emit BusyChanged(false);
}

void AnalysisSession::ShowProgress(const QString& text, std::optional<double> fraction) {
    progressText_ = text;
    // Whole seconds: 900 ms count as 0 and show no time, 2500 ms show 2.
    const qint64 seconds = fitClock_.isValid() ? fitClock_.elapsed() / 1000 : 0;
    progress_.text = seconds > 0 ? text + QStringLiteral("  経過 %1 秒").arg(seconds) : text;
    progress_.fraction = fraction;
    emit ProgressChanged();
}

void AnalysisSession::ShowFitProgress(const analysis::FitProgress& progress) {
    // A series' curves tell their starts too; a series counts its curves instead. A stage after
    // the search of the counts may search again (general order, the count chosen): the stage
    // goes on.
    if (task_ == nullptr || task_->Method() ||
        (stage_ && stage_->stage != analysis::FitStage::Counts)) {
        return;
    }
    if (progress.countTotal > 1) {
        // The perturbed starts of the chosen count come last, whichever count that is.
        countsFraction_ = std::max(countsFraction_, static_cast<double>(progress.countIndex - 1) /
                                                        progress.countTotal);
        ShowProgress(QStringLiteral("解析中  ピーク %1 個 (%2 / %3)  初期値 %4")
                         .arg(progress.peakCount)
                         .arg(progress.countIndex)
                         .arg(progress.countTotal)
                         .arg(progress.startIndex),
                     countsFraction_);
    } else {
        ShowProgress(QStringLiteral("解析中  ピーク %1 個  初期値 %2")
                         .arg(progress.peakCount)
                         .arg(progress.startIndex),
                     std::nullopt);
    }
}

void AnalysisSession::ShowStage(const analysis::StageProgress& stage) {
    if (task_ == nullptr || task_->Method()) {
        return;
    }
    // Worked out before stage_ is overwritten below. The likelihood is compared too, so the
    // Poisson pass enters the same stages anew.
    const bool entered =
        !stage_ || stage_->stage != stage.stage || stage_->likelihood != stage.likelihood;
    stage_ = stage;
    if (stage.stage == analysis::FitStage::Counts) {
        countsFraction_ = 0;
        // A repeated report of this stage leaves the text alone, since ShowFitProgress already
        // shows the peak count and start in more detail.
        if (!entered) {
            return;
        }
    }
    // The stages that count their steps move the bar; the others show it busy.
    const std::optional<double> fraction =
        stage.steps > 0 ? std::optional(static_cast<double>(stage.step - 1) / stage.steps)
                        : std::nullopt;
    ShowProgress(StageText(stage), fraction);
}

void AnalysisSession::ShowCurvesDone(int done, int total) {
    if (task_ == nullptr) {
        return;
    }
    // The curves are fitted in parallel, and their reports may come out of order.
    curvesDone_ = std::max(curvesDone_, done);
    if (curvesDone_ == total && task_->Method() == analysis::SeriesMethod::Global) {
        // The joint fit after the curves' own tells no fraction.
        ShowProgress(QStringLiteral("解析中  同時フィット (曲線 %1 本)").arg(total), std::nullopt);
    } else {
        ShowProgress(QStringLiteral("解析中  曲線 %1 / %2").arg(curvesDone_).arg(total),
                     static_cast<double>(curvesDone_) / total);
    }
}

// Clears the running task, takes over its outcome and reports. An outcome with neither a fit nor a
// series leaves the result shown and what was told of its peaks as they were, and just the end is
// signalled.
void AnalysisSession::Finish(AnalysisTask* task) {
    AnalysisOutcome outcome = task->TakeOutcome();
    task->deleteLater();
    task_ = nullptr;
    clockTimer_.stop();
    if (outcome.fit) {
        // What was told of the peaks stays with them while the count stays, but for the starts,
        // which the fit has used; the fit that follows a choice of kinetics has them.
        if (!result_ || result_->peaks.size() != outcome.fit->peaks.size()) {
            peaks_ = {};
        }
        peaks_.kinetics.clear();
        peaks_.starts.clear();
        result_ = std::move(outcome.fit);
        // The source moves over together with the fit it belongs to, and the running one is left
        // empty.
        shownSource_ = std::exchange(runningSource_, std::nullopt);
        lines_ = std::move(outcome.lines);
        emit ResultChanged();
    } else if (outcome.series) {
        series_ = std::move(outcome.series);
        seriesLines_ = std::move(outcome.seriesLines);
        // The series holds a fit for each curve; this brings the one of the curve shown into
        // result_ before the views are told.
        ShowFitOfCurve();
        emit ResultChanged();
    }
    // Idle is reported before the end, so a receiver of FitEnded finds the session no longer busy.
    emit BusyChanged(false);
    emit FitEnded(outcome.error);
}

// The open files come first with their present state, then the kept ones, the most recent first.
// An entry kept under the open files' key is passed over, being older than that state.
std::vector<KeptRecord> AnalysisSession::Records() const {
    std::vector<KeptRecord> records;
    const QString open = curves_->empty() ? QString() : KeyOf(paths_);
    if (!curves_->empty()) {
        records.push_back({paths_, CurrentRecord()});
    }
    for (const QString& key : recordOrder_) {
        if (key != open) {
            // Undoes the join in KeyOf. at() would throw for a key without a record, which is why
            // both places that fill recordOrder_ set the record first.
            records.push_back({key.split(QLatin1Char('\n')), records_.at(key)});
        }
    }
    return records;
}

// From A, B the loop puts B in front and then A, which gives A, B before whatever was there. A
// record already kept for the same files is replaced and moves with it.
void AnalysisSession::AddRecords(const std::vector<KeptRecord>& records) {
    // The first is the most recent: taken last, it goes to the front.
    for (auto kept = records.rbegin(); kept != records.rend(); ++kept) {
        // An entry without paths has nothing to open, and its key would split back into one empty
        // path.
        if (kept->paths.isEmpty()) {
            continue;
        }
        const QString key = KeyOf(kept->paths);
        records_[key] = kept->record;
        recordOrder_.removeAll(key);
        recordOrder_.prepend(key);
    }
}

// The record goes along to Prepare, where it wins over the open and kept ones. Take then puts it
// in place even if the same files with the same points are open.
void AnalysisSession::OpenRecord(const KeptRecord& kept) {
    if (!kept.paths.isEmpty()) {
        Load(kept.paths, std::nullopt, &kept.record);
    }
}

// Brings back the fields and the kept records and opens no file. Empty texts leave the defaults of
// the constructor, while the unit is taken as it comes. The members are set directly, so one
// signal covers them.
void AnalysisSession::Restore(const PageSettings& settings) {
    if (!settings.heatingRate.isEmpty()) {
        heatingRate_ = settings.heatingRate;
    }
    if (!settings.area.isEmpty()) {
        area_ = settings.area;
    }
    unit_ = settings.unit;
    AddRecords(settings.records);
    emit SettingsChanged();
}

// The counterpart of Restore; it writes into the settings and leaves the session unchanged.
void AnalysisSession::Keep(PageSettings& settings) const {
    // A value a saved file put into a field is that file's, not the user's, unless typed over.
    const auto users = [](const QString& text, const std::optional<FileValue>& fromFile) {
        // If a file put 10 into the field over the user's 5, then 5 is stored; if the user has
        // typed 7 since, 7 is.
        return fromFile && text == fromFile->shown ? fromFile->userText : text;
    };
    settings.heatingRate = users(heatingRate_, heatingRateFromFile_);
    settings.area = users(area_, areaFromFile_);
    settings.unit = unitFromFile_ && unit_ == unitFromFile_->shown ? unitFromFile_->user : unit_;
    // Includes the open files with their present settings and fit, so these need no RememberRecord
    // before.
    settings.records = Records();
}

} // namespace vorn
