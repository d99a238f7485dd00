#include "ui/analysis/AnalysisSession.h"

#include "analysis/AnalysisError.h"
#include "analysis/KineticParameters.h"
#include "analysis/ReadInstrumentFile.h"
#include "calc/DecimalSeparator.h"
#include "calc/TextToNumber.h"
#include "results/NumberText.h"
#include "ui/analysis/AnalysisTask.h"
#include "ui/analysis/PageSettings.h"

#include <QFile>

#include <algorithm>

namespace vorn {

namespace {

const char* const SameColumns = "温度の列と値の列は別の列にして下さい";

QString TextOf(double value) {
    return QString::fromStdString(NumberText(value));
}

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

bool SameRecords(const std::vector<AnalysisSession::OpenedCurve>& a,
                 const std::vector<AnalysisSession::OpenedCurve>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const AnalysisSession::OpenedCurve& x, const AnalysisSession::OpenedCurve& y) {
            return x.path == y.path && x.curve.record == y.curve.record;
        });
}

bool SamePoints(const std::vector<AnalysisSession::OpenedCurve>& a,
                const std::vector<AnalysisSession::OpenedCurve>& b) {
    return SameRecords(a, b) &&
           std::equal(
               a.begin(), a.end(), b.begin(), b.end(),
               [](const AnalysisSession::OpenedCurve& x, const AnalysisSession::OpenedCurve& y) {
                   return x.curve.temperatures == y.curve.temperatures &&
                          x.curve.values == y.curve.values;
               });
}

} // namespace

AnalysisSession::AnalysisSession(QObject* parent)
    : QObject(parent), heatingRate_(TextOf(analysis::DefaultHeatingRate)),
      area_(TextOf(analysis::DefaultArea)) {}

AnalysisSession::~AnalysisSession() {
    // Every fit still running, the current one and those it replaced, is told to stop before
    // their tasks, children of the session, wait for them one by one.
    for (AnalysisTask* task : findChildren<AnalysisTask*>()) {
        task->RequestStop();
    }
}

void AnalysisSession::Open(const QStringList& paths) {
    if (!paths.isEmpty()) {
        Load(paths, reading_);
    }
}

void AnalysisSession::SetReading(const analysis::ReadOptions& options) {
    if (curves_.empty()) {
        reading_ = options;
        emit SettingsChanged();
        return;
    }
    Load(paths_, options);
}

void AnalysisSession::Load(const QStringList& paths, analysis::ReadOptions options) {
    if (options.temperatureColumn.has_value() != options.valueColumn.has_value()) {
        options.temperatureColumn.reset();
        options.valueColumn.reset();
    }
    if (options.temperatureColumn && options.temperatureColumn == options.valueColumn) {
        throw analysis::EAnalysisError(SameColumns);
    }
    options.decimalSeparator = DecimalSeparator();
    // Read first: a file that cannot be read changes nothing.
    std::vector<OpenedCurve> curves;
    for (const QString& path : paths) {
        for (analysis::MeasuredCurve& curve : analysis::ReadCurvesFile(LocalPath(path), options)) {
            curves.push_back({std::move(curve), path});
        }
    }
    // Options that give the same points (the automatic columns named as they are) keep the fit
    // and the table: nothing the user sees has changed.
    if (paths == paths_ && SamePoints(curves, curves_)) {
        reading_ = options;
        emit SettingsChanged();
        return;
    }
    DropTask();
    if (!SameRecords(curves, curves_) || paths != paths_) {
        typedRates_.assign(curves.size(), std::nullopt);
        windows_.assign(curves.size(), {});
    }
    paths_ = paths;
    curves_ = std::move(curves);
    reading_ = options;
    shown_ = 0;
    curve_ = curves_.front().curve;
    result_.reset();
    lines_ = {};
    series_.reset();
    seriesLines_.clear();
    holds_.clear();
    peakKinetics_.clear();
    // A results file saved by Vorn tells the heating rate and the area of its calculation. They
    // belong to that file: the next file without them gets back the user's own values, unless
    // the user has typed others since. A series' curves each have their own from their files, and
    // the fields hold the user's.
    const analysis::MeasuredCurve* alone = IsSeries() ? nullptr : &*curve_;
    TakeFileValue(heatingRate_, alone ? alone->heatingRate : std::nullopt, heatingRateFromFile_);
    TakeFileValue(area_, alone ? alone->area : std::nullopt, areaFromFile_);
    TakeFileUnit();
    unitChosen_ = false;
    // The views find their rows again before anything shows the settings.
    emit CurvesChanged();
    emit SettingsChanged();
}

void AnalysisSession::TakeFileValue(QString& text, std::optional<double> fromFile,
                                    std::optional<FileValue>& taken) {
    if (taken && text != taken->shown) {
        taken.reset(); // typed over: the user's now
    }
    if (fromFile) {
        const QString shown = TextOf(*fromFile);
        taken = FileValue{taken ? taken->userText : text, shown};
        text = shown;
    } else if (taken) {
        text = taken->userText;
        taken.reset();
    }
}

void AnalysisSession::TakeFileUnit() {
    if (unitFromFile_ && unit_ != unitFromFile_->shown) {
        unitFromFile_.reset(); // chosen since: the user's now
    }
    // Curves whose files disagree, or of which one says nothing, leave the unit to the user: each
    // curve that says its unit keeps its own (UnitOfCurve), the others take the user's.
    const std::optional<analysis::CurrentUnit> said = curves_.front().curve.unit;
    const bool agree =
        said && std::all_of(curves_.begin(), curves_.end(),
                            [&](const OpenedCurve& c) { return c.curve.unit == said; });
    if (agree) {
        unitFromFile_ = FileUnit{unitFromFile_ ? unitFromFile_->user : unit_, *said};
        unit_ = *said;
    } else if (unitFromFile_) {
        unit_ = unitFromFile_->user;
        unitFromFile_.reset();
    }
}

void AnalysisSession::ShowCurve(int curve) {
    if (curve == shown_ || curve < 0 || curve >= static_cast<int>(curves_.size())) {
        return;
    }
    shown_ = curve;
    curve_ = curves_[static_cast<std::size_t>(curve)].curve;
    ShowFitOfCurve();
    emit ShownCurveChanged(curve);
}

void AnalysisSession::ShowFitOfCurve() {
    const analysis::FitResult* fit = FitOfCurve(shown_);
    if (fit != nullptr) {
        result_ = *fit;
        lines_ = *LinesOfCurve(shown_);
    } else {
        result_.reset();
        lines_ = {};
    }
}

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

void AnalysisSession::SetUnit(analysis::CurrentUnit unit) {
    if (unit != unit_) {
        unit_ = unit;
        emit SettingsChanged();
    }
}

void AnalysisSession::ChooseUnit(analysis::CurrentUnit unit) {
    unitChosen_ = true;
    SetUnit(unit);
}

analysis::CurrentUnit AnalysisSession::UnitOfCurve(const analysis::MeasuredCurve& curve) const {
    return unitChosen_ ? unit_ : curve.unit.value_or(unit_);
}

void AnalysisSession::SetSign(analysis::ValueSign sign) {
    if (sign != sign_) {
        sign_ = sign;
        emit SettingsChanged();
    }
}

void AnalysisSession::SetRange(const QString& from, const QString& to) {
    if (from != rangeFrom_ || to != rangeTo_) {
        rangeFrom_ = from;
        rangeTo_ = to;
        emit SettingsChanged();
    }
}

std::optional<double> AnalysisSession::OwnHeatingRate(int curve) const {
    const auto at = static_cast<std::size_t>(curve);
    return typedRates_[at] ? typedRates_[at] : curves_[at].curve.heatingRate;
}

bool AnalysisSession::HeatingRateTyped(int curve) const {
    return typedRates_[static_cast<std::size_t>(curve)].has_value();
}

void AnalysisSession::SetCurveHeatingRate(int curve, std::optional<double> rate) {
    if (curve < 0 || curve >= static_cast<int>(curves_.size())) {
        return;
    }
    typedRates_[static_cast<std::size_t>(curve)] = rate;
    emit SettingsChanged();
}

const analysis::WindowConditions& AnalysisSession::CurveWindow(int curve) const {
    return windows_[static_cast<std::size_t>(curve)];
}

void AnalysisSession::SetCurveWindow(int curve, const analysis::WindowConditions& window) {
    if (curve < 0 || curve >= static_cast<int>(curves_.size())) {
        return;
    }
    windows_[static_cast<std::size_t>(curve)] = window;
    emit SettingsChanged();
}

void AnalysisSession::SetRelaxation(const analysis::RelaxationSettings& relaxation) {
    relaxation_ = relaxation;
    emit SettingsChanged();
}

std::string AnalysisSession::ReportName(int curve) const {
    const OpenedCurve& c = curves_[static_cast<std::size_t>(curve)];
    return LocalPath(c.path) + c.curve.record;
}

std::vector<analysis::SeriesCurve> AnalysisSession::SeriesCurves(double fieldRate) const {
    std::vector<analysis::SeriesCurve> series;
    for (int i = 0; i < static_cast<int>(curves_.size()); ++i) {
        analysis::MeasuredCurve curve = curves_[static_cast<std::size_t>(i)].curve;
        curve.unit = UnitOfCurve(curve);
        const std::optional<double> area = curve.area;
        series.push_back({std::move(curve), ReportName(i), OwnHeatingRate(i).value_or(fieldRate),
                          area, CurveWindow(i)});
    }
    return series;
}

void AnalysisSession::SetChoices(const FitChoices& choices) {
    if (choices != choices_) {
        choices_ = choices;
        emit SettingsChanged();
    }
}

int AnalysisSession::PeakCountShown() const {
    return result_ ? static_cast<int>(result_->peaks.size()) : 0;
}

void AnalysisSession::SetPeakCount(std::optional<int> count) {
    FitChoices choices = choices_;
    choices.peakCount = count;
    SetChoices(choices);
    if (!holds_.empty() && count != PeakCountShown()) {
        holds_.clear();
        emit HoldsChanged();
    }
}

void AnalysisSession::SetBackground(std::optional<analysis::Background> background) {
    FitChoices choices = choices_;
    choices.background = background;
    SetChoices(choices);
}

void AnalysisSession::SetKinetics(const KineticsSetting& kinetics) {
    FitChoices choices = choices_;
    choices.kinetics = kinetics;
    SetChoices(choices);
    bool released = !peakKinetics_.empty();
    peakKinetics_.clear();
    if (kinetics.mode == KineticsSetting::Mode::Given) {
        released = ReleaseHoldsNotOf(kinetics.kinetics, std::nullopt) || released;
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

analysis::FitSettings AnalysisSession::SettingsOfFit() const {
    analysis::FitSettings settings;
    settings.heatingRate = TextToNumber(heatingRate_.toStdString());
    settings.area = TextToNumber(area_.toStdString());
    settings.peakCount = choices_.peakCount;
    settings.background = choices_.background;
    const KineticsSetting::Mode mode = choices_.kinetics.mode;
    settings.automaticKinetics = mode == KineticsSetting::Mode::Automatic;
    settings.kineticsGiven = mode != KineticsSetting::Mode::Standard;
    settings.kinetics = mode == KineticsSetting::Mode::Given ? choices_.kinetics.kinetics
                                                             : analysis::Kinetics::FirstOrder;
    settings.robust = choices_.robust;
    settings.unit = unit_;
    settings.sign = sign_;
    const double offset = reading_.celsius ? analysis::CelsiusZero : 0;
    const auto end = [offset](const QString& typed) -> std::optional<double> {
        const QString text = typed.trimmed();
        if (text.isEmpty()) {
            return std::nullopt;
        }
        return TextToNumber(text.toStdString()) + offset;
    };
    settings.fitRange = {end(rangeFrom_), end(rangeTo_)};
    // Held values name the shown fit's peaks by their place, so the fit starts from its peaks,
    // in their order.
    if (HasHolds() || HasKineticsChoices()) {
        settings.peakCount = PeakCountShown();
        settings.startTemperatures = StartTemperatures();
        settings.fixed = FixedParameters();
    }
    // A kinetics chosen for a peak: each peak's own, the others' as fitted.
    if (HasKineticsChoices()) {
        settings.automaticKinetics = false;
        for (int peak = 0; peak < PeakCountShown(); ++peak) {
            settings.peakKinetics.push_back(KineticsOfPeak(peak));
        }
    }
    return settings;
}

std::optional<double> AnalysisSession::Held(int peak, analysis::PeakQuantity quantity) const {
    const auto held = holds_.find({peak, quantity});
    return held != holds_.end() ? std::optional(held->second) : std::nullopt;
}

void AnalysisSession::Hold(int peak, analysis::PeakQuantity quantity, std::optional<double> value) {
    if (!HoldsOffered() || peak < 0 || peak >= PeakCountShown()) {
        return;
    }
    if (value) {
        holds_[{peak, quantity}] = *value;
    } else {
        holds_.erase({peak, quantity});
    }
    if (HasHolds()) {
        FitChoices choices = choices_;
        choices.peakCount = PeakCountShown();
        SetChoices(choices);
    }
    emit HoldsChanged();
}

std::vector<analysis::FixedParameter> AnalysisSession::FixedParameters() const {
    std::vector<analysis::FixedParameter> fixed;
    for (const auto& [key, value] : holds_) {
        fixed.push_back({key.first + 1, key.second, value});
    }
    return fixed;
}

std::vector<double> AnalysisSession::StartTemperatures() const {
    std::vector<double> temperatures;
    for (int peak = 0; peak < PeakCountShown(); ++peak) {
        temperatures.push_back(Held(peak, analysis::PeakQuantity::Tm)
                                   .value_or(result_->peaks[static_cast<std::size_t>(peak)].tm));
    }
    return temperatures;
}

bool AnalysisSession::ReleaseHoldsNotOf(analysis::Kinetics kinetics, std::optional<int> peak) {
    return std::erase_if(holds_, [&](const auto& hold) {
               return (!peak || hold.first.first == *peak) &&
                      !analysis::HasParameter(kinetics, hold.first.second);
           }) > 0;
}

void AnalysisSession::ChoosePeakKinetics(int peak, analysis::Kinetics kinetics) {
    if (!HoldsOffered() || peak < 0 || peak >= PeakCountShown()) {
        return;
    }
    if (kinetics == result_->peaks[static_cast<std::size_t>(peak)].kinetics) {
        peakKinetics_.erase(peak);
    } else {
        peakKinetics_[peak] = kinetics;
    }
    ReleaseHoldsNotOf(KineticsOfPeak(peak), peak);
    emit HoldsChanged();
}

analysis::Kinetics AnalysisSession::KineticsOfPeak(int peak) const {
    const auto chosen = peakKinetics_.find(peak);
    return chosen != peakKinetics_.end() ? chosen->second
                                         : result_->peaks[static_cast<std::size_t>(peak)].kinetics;
}

const analysis::FitResult* AnalysisSession::FitOfCurve(int curve) const {
    const auto at = static_cast<std::size_t>(curve);
    return series_ && curve >= 0 && at < series_->curves.size() && at < seriesLines_.size()
               ? &series_->curves[at].fit
               : nullptr;
}

const FitLines* AnalysisSession::LinesOfCurve(int curve) const {
    return FitOfCurve(curve) != nullptr ? &seriesLines_[static_cast<std::size_t>(curve)] : nullptr;
}

void AnalysisSession::Fit() {
    if (!curve_) {
        return;
    }
    analysis::FitSettings settings = SettingsOfFit();
    DropTask();
    if (IsSeries()) {
        std::vector<analysis::SeriesCurve> curves =
            SeriesCurves(settings.heatingRate.value_or(analysis::DefaultHeatingRate));
        // Each curve in its own unit, which the fit takes as the file's word on it.
        settings.unit.reset();
        const int total = static_cast<int>(curves.size());
        curvesDone_ = 0;
        progress_ = {QStringLiteral("解析中  曲線 0 / %1").arg(total), 0.0};
        StartTask(
            new AnalysisTask(std::move(curves), std::move(settings), method_, relaxation_, this));
    } else {
        progress_ = {QStringLiteral("解析中"), std::nullopt};
        StartTask(new AnalysisTask(*curve_, std::move(settings), this));
    }
}

void AnalysisSession::StartTask(AnalysisTask* task) {
    task_ = task;
    connect(task, &AnalysisTask::Progressed, this, &AnalysisSession::ShowFitProgress);
    connect(task, &AnalysisTask::CurvesDone, this, &AnalysisSession::ShowCurvesDone);
    connect(task, &AnalysisTask::Finished, this,
            [this, task](const AnalysisOutcome& outcome) { Finish(task, outcome); });
    emit BusyChanged(true);
    emit ProgressChanged();
}

void AnalysisSession::CancelFit() {
    if (task_ != nullptr) {
        task_->RequestStop();
    }
}

void AnalysisSession::DropTask() {
    if (task_ == nullptr) {
        return;
    }
    task_->RequestStop();
    disconnect(task_, nullptr, this, nullptr);
    connect(task_, &AnalysisTask::Finished, task_, &QObject::deleteLater);
    task_ = nullptr;
    emit BusyChanged(false);
}

void AnalysisSession::ShowFitProgress(const analysis::FitProgress& progress) {
    // A series' curves tell their starts too; a series counts its curves instead.
    if (task_ == nullptr || task_->Method()) {
        return;
    }
    if (progress.countTotal > 1) {
        progress_.text = QStringLiteral("解析中  ピーク %1 個 (%2 / %3)  初期値 %4")
                             .arg(progress.peakCount)
                             .arg(progress.countIndex)
                             .arg(progress.countTotal)
                             .arg(progress.startIndex);
        // The perturbed starts of the chosen count come last, whichever count that is.
        const double fraction = static_cast<double>(progress.countIndex - 1) / progress.countTotal;
        progress_.fraction = std::max(progress_.fraction.value_or(0.0), fraction);
    } else {
        progress_.text = QStringLiteral("解析中  ピーク %1 個  初期値 %2")
                             .arg(progress.peakCount)
                             .arg(progress.startIndex);
        progress_.fraction.reset();
    }
    emit ProgressChanged();
}

void AnalysisSession::ShowCurvesDone(int done, int total) {
    if (task_ == nullptr) {
        return;
    }
    // The curves are fitted in parallel, and their reports may come out of order.
    curvesDone_ = std::max(curvesDone_, done);
    if (curvesDone_ == total && task_->Method() == analysis::SeriesMethod::Global) {
        // The joint fit after the curves' own tells no fraction.
        progress_ = {QStringLiteral("解析中  同時フィット (曲線 %1 本)").arg(total), std::nullopt};
    } else {
        progress_ = {QStringLiteral("解析中  曲線 %1 / %2").arg(curvesDone_).arg(total),
                     static_cast<double>(curvesDone_) / total};
    }
    emit ProgressChanged();
}

void AnalysisSession::Finish(AnalysisTask* task, const AnalysisOutcome& outcome) {
    task->deleteLater();
    task_ = nullptr;
    if (outcome.fit) {
        // The held values stay with their peaks while the count stays; the fit that follows a
        // choice of kinetics has them.
        if (!result_ || result_->peaks.size() != outcome.fit->peaks.size()) {
            holds_.clear();
        }
        peakKinetics_.clear();
        result_ = outcome.fit;
        lines_ = outcome.lines;
        emit ResultChanged();
    } else if (outcome.series) {
        series_ = outcome.series;
        seriesLines_ = outcome.seriesLines;
        ShowFitOfCurve();
        emit ResultChanged();
    }
    emit BusyChanged(false);
    emit FitEnded(outcome.error);
}

void AnalysisSession::Restore(const PageSettings& settings) {
    if (!settings.heatingRate.isEmpty()) {
        heatingRate_ = settings.heatingRate;
    }
    if (!settings.area.isEmpty()) {
        area_ = settings.area;
    }
    unit_ = settings.unit;
    choices_ = settings.fit;
    reading_.celsius = settings.celsius;
    emit SettingsChanged();
}

void AnalysisSession::Keep(PageSettings& settings) const {
    // A value a saved file put into a field is that file's, not the user's, unless typed over.
    const auto users = [](const QString& text, const std::optional<FileValue>& fromFile) {
        return fromFile && text == fromFile->shown ? fromFile->userText : text;
    };
    settings.heatingRate = users(heatingRate_, heatingRateFromFile_);
    settings.area = users(area_, areaFromFile_);
    settings.unit = unitFromFile_ && unit_ == unitFromFile_->shown ? unitFromFile_->user : unit_;
    settings.fit = choices_;
    settings.celsius = reading_.celsius;
}

} // namespace vorn
