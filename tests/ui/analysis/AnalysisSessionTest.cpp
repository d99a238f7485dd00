// The analysis session without a window: files opened, what a file says of itself, the reading
// options, the fit's settings, the values held, fits run, replaced and cancelled, and a series,
// on the measured curves of tests/analysis/data, a curve the calculation saved and curves made
// from two trap levels.

#include "tests/ui/UiTestMain.h"
#include "tests/ui/analysis/TwoLevelSeries.h"

#include "analysis/AnalysisError.h"
#include "calc/DecimalSeparator.h"
#include "results/LineList.h"
#include "results/RunCalculation.h"
#include "results/SaveResults.h"
#include "ui/analysis/AnalysisSession.h"
#include "ui/analysis/PageSettings.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;
using vorn::AnalysisSession;
using vorn::KineticsSetting;
using vorn::analysis::Background;
using vorn::analysis::CurrentUnit;
using vorn::analysis::Kinetics;
using vorn::analysis::PeakQuantity;
using vorn::analysis::SeriesMethod;
using vorn::analysis::ValueSign;

Q_DECLARE_METATYPE(vorn::analysis::PeakQuantity)

namespace {

const QString DataFolder = QStringLiteral(VORN_ANALYSIS_TEST_DATA);

QString DataFile(const QString& name) {
    return DataFolder + u'/' + name;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A trap level the calculation ran, 250-450 K at 3 K/min over 2 mm², saved as the window saves
// it: a file that says its β, its S and its unit (nA).
QString SaveCalculatedLevel(const QTemporaryDir& dir) {
    const QString path = dir.filePath(u"level.txt"_s);
    vorn::TextLineList listing, peaks, saved;
    vorn::ResultLists lists{listing, peaks, saved};
    vorn::CalcState state;
    vorn::RunCalculation(state, {{"1e13", "0.8", "1e8", "250", "450", "3", "2", "0.1"}}, lists,
                         [](double, double) {});
    vorn::SaveResults(saved.Text(), path.toStdString());
    return path;
}

// The first TL record of the fixture's sequence file, a sequence file of its own: counts.
QString SaveOneRecord(const QTemporaryDir& dir) {
    QFile sequence(DataFile(u"instrument/BINfile_V8.binx"_s));
    const QString path = dir.filePath(u"one-record.binx"_s);
    [&] {
        QVERIFY(sequence.open(QIODevice::ReadOnly));
        WriteFile(path, sequence.read(507 + 250 * 4));
    }();
    return path;
}

// The message of what `run` threw, empty when it threw nothing.
template <typename Run> QString Thrown(Run run) {
    try {
        run();
    } catch (const vorn::Exception& e) {
        return QString::fromStdString(e.Message());
    }
    return QString();
}

} // namespace

class AnalysisSessionTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AnalysisSession> session;

    void Open(const QStringList& paths) {
        const QString thrown = Thrown([&] { session->Open(paths); });
        QVERIFY2(thrown.isEmpty(), qPrintable(thrown));
    }
    void Open(const QString& path) { Open(QStringList{path}); }
    // Starts a fit and waits for its end: the message of a fit that could not start or failed,
    // empty for a result.
    QString FitError() {
        QSignalSpy ended(session.get(), &AnalysisSession::FitEnded);
        const QString thrown = Thrown([&] { session->Fit(); });
        if (!thrown.isEmpty()) {
            return thrown;
        }
        [&] {
            QVERIFY(ended.wait(60000));
            QCOMPARE(ended.count(), 1);
            QVERIFY(!session->IsFitting());
        }();
        return QString::fromStdString(ended.value(0).value(0).value<std::string>());
    }
    void Fit() {
        const QString error = FitError();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(session->Result().has_value() || session->SeriesFitResult().has_value());
    }
    // The measured curves of the tests: heated at 1 K/s, in counts, fitted without a background
    // as vorn-cli fit fits a count given without one.
    void OpenMeasured(const QString& name, int peaks) {
        Open(DataFile(name));
        session->ChooseUnit(CurrentUnit::Counts);
        session->SetHeatingRateText(u"60"_s);
        session->SetBackground(Background::None);
        session->SetPeakCount(peaks);
    }
    void OpenAndFit(const QString& name, int peaks) {
        OpenMeasured(name, peaks);
        Fit();
        QCOMPARE(static_cast<int>(session->Result()->peaks.size()), peaks);
    }
    // The two levels' five curves with their β typed, in counts, two first-order peaks.
    QStringList OpenTheFiveCurves(const QTemporaryDir& dir, SeriesMethod method) {
        QStringList files;
        for (const double rate : vorn::testing::RatesPerSecond) {
            files.append(dir.filePath(u"rate-%1.csv"_s.arg(rate)));
            WriteFile(files.back(), vorn::testing::CurveAt(rate));
        }
        Open(files);
        for (int i = 0; i < vorn::testing::CurveCount; ++i) {
            session->SetCurveHeatingRate(i, vorn::testing::RatesPerSecond[i] * 60);
        }
        session->ChooseUnit(CurrentUnit::Counts);
        session->SetBackground(Background::None);
        session->SetKinetics(KineticsSetting::Given(Kinetics::FirstOrder));
        session->SetPeakCount(2);
        session->SetMethod(method);
        return files;
    }

private slots:
    void init() { session = std::make_unique<AnalysisSession>(); }
    void cleanup() { session.reset(); }

    // One file is a curve alone, several (or a sequence file of several TL records) a series,
    // its first curve shown; another curve of it can be shown, no curve it does not have.
    void OneFileIsACurveSeveralASeries() {
        QSignalSpy opened(session.get(), &AnalysisSession::CurvesChanged);
        QSignalSpy shown(session.get(), &AnalysisSession::ShownCurveChanged);
        QCOMPARE(session->ShownCurve(), -1);
        Open(DataFile(u"beo-2.csv"_s));
        QCOMPARE(opened.count(), 1);
        QVERIFY(!session->IsSeries());
        QCOMPARE(session->ShownCurve(), 0);
        QCOMPARE(session->Curve()->temperatures.size(), std::size_t{1000});

        const QStringList two = {DataFile(u"lbo.csv"_s), DataFile(u"mgo.csv"_s)};
        Open(two);
        QCOMPARE(opened.count(), 2);
        QVERIFY(session->IsSeries());
        QCOMPARE(session->Paths(), two);
        QCOMPARE(session->Curve()->temperatures.size(), std::size_t{1000});
        session->ShowCurve(1);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(session->ShownCurve(), 1);
        QCOMPARE(session->Curve()->temperatures.size(), std::size_t{500});
        session->ShowCurve(2);
        session->ShowCurve(1);
        QCOMPARE(shown.count(), 1);

        Open(DataFile(u"instrument/BINfile_V8.binx"_s));
        QCOMPARE(static_cast<int>(session->Curves().size()), 2);
        QCOMPARE(session->ShownCurve(), 0);
        QCOMPARE(session->Curve()->record, std::string("#1"));
    }

    // A file that cannot be read leaves the session as it was: its curve and its fit.
    void AFileThatCannotBeReadChangesNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");

        QTest::newRow("not a number") << QByteArray("T,I\n300,1\n301,x\n302,3\n")
                                      << u" の 3 行目: 'x' は数値ではありません"_s;
        QTest::newRow("not finite") << QByteArray("300,1\n301,nan\n302,3\n")
                                    << u" の 2 行目: 'nan' は有限の数値ではありません"_s;
        QTest::newRow("temperature not positive")
            << QByteArray("300,1\n-5,2\n301,3\n")
            << u" の 2 行目: 温度 -5 K は正の値ではありません"_s;
        QTest::newRow("empty") << QByteArray() << u" は空です"_s;
        QTest::newRow("two points")
            << QByteArray("300,1\n301,2\n") << u" のデータは 2 点です: 3 点以上が必要です"_s;
    }

    void AFileThatCannotBeReadChangesNothing() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        OpenAndFit(u"beo-2.csv"_s, 2);
        const double e = session->Result()->peaks[0].e;
        QSignalSpy changed(session.get(), &AnalysisSession::CurvesChanged);

        QTemporaryDir dir;
        const QString bad = dir.filePath(u"bad.csv"_s);
        WriteFile(bad, bytes);
        QCOMPARE(Thrown([&] { session->Open({bad}); }), u"ファイル "_s + bad + message);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(session->Paths(), QStringList{DataFile(u"beo-2.csv"_s)});
        QCOMPARE(session->Curve()->source, DataFile(u"beo-2.csv"_s).toStdString());
        QCOMPARE(session->Result()->peaks[0].e, e);
    }

    // The reading options of vorn-cli fit, columns counted from 1 and degrees Celsius, read the
    // open file again at once; options it cannot be read with are refused and leave it as read.
    void ReadingOptionsReadTheOpenFileAgain() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"three.csv"_s);
        WriteFile(path, "t_C;other;I\n26,85;9;1,5\n27,85;8;2,5\n28,85;7;3,5\n29,85;6;2\n");
        Open(path);
        QCOMPARE(session->Curve()->values, (std::vector<double>{9, 8, 7, 6}));
        const auto read = [&](std::optional<int> temperature, std::optional<int> value,
                              bool celsius) {
            vorn::analysis::ReadOptions options;
            options.temperatureColumn = temperature;
            options.valueColumn = value;
            options.celsius = celsius;
            return Thrown([&] { session->SetReading(options); });
        };

        QCOMPARE(read(std::nullopt, std::nullopt, true), QString());
        QCOMPARE(session->Curve()->temperatures.front(), 26.85 + 273.15);
        QCOMPARE(read(1, 3, true), QString());
        QCOMPARE(session->Curve()->values, (std::vector<double>{1.5, 2.5, 3.5, 2}));
        QCOMPARE(read(3, 3, true), u"温度の列と値の列は別の列にして下さい"_s);
        QCOMPARE(read(1, 4, true),
                 u"ファイル "_s + path + u" の 5 行に数値データの行がありません"_s);
        QCOMPARE(session->Reading().valueColumn, std::optional(3));
        QCOMPARE(session->Curve()->values, (std::vector<double>{1.5, 2.5, 3.5, 2}));
        // Columns 2 and 3: temperatures that fall throughout, read from the last point.
        QCOMPARE(read(2, 3, true), QString());
        QCOMPARE(session->Curve()->values, (std::vector<double>{2, 3.5, 2.5, 1.5}));
        QVERIFY(session->Curve()->reversed);
        // Another file is read with the options of the session.
        QCOMPARE(read(1, 3, true), QString());
        Open(path);
        QCOMPARE(session->Curve()->values, (std::vector<double>{1.5, 2.5, 3.5, 2}));
        QCOMPARE(session->Curve()->temperatures.back(), 29.85 + 273.15);
        // Automatic again; a column given alone is no choice of columns.
        QCOMPARE(read(std::nullopt, 3, true), QString());
        QCOMPARE(session->Curve()->values, (std::vector<double>{9, 8, 7, 6}));
        QVERIFY(!session->Reading().valueColumn);

        // Before a file, the options wait for it, and what cannot be read is refused then.
        session = std::make_unique<AnalysisSession>();
        QCOMPARE(read(2, 2, false), QString());
        QCOMPARE(Thrown([&] { session->Open({path}); }), u"温度の列と値の列は別の列にして下さい"_s);
        QVERIFY(!session->Curve());
    }

    // Options that read the same points, the automatic columns named as they are, keep the fit;
    // other points are another curve, without a fit.
    void ReadingTheSamePointsKeepsTheFit() {
        OpenAndFit(u"beo-2.csv"_s, 2);
        QSignalSpy changed(session.get(), &AnalysisSession::CurvesChanged);
        vorn::analysis::ReadOptions named;
        named.temperatureColumn = 1;
        named.valueColumn = 2;
        session->SetReading(named);
        Open(DataFile(u"beo-2.csv"_s));
        QCOMPARE(changed.count(), 0);
        QVERIFY(session->Result().has_value());
        QCOMPARE(session->Reading().temperatureColumn, std::optional(1));

        named.celsius = true;
        session->SetReading(named);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!session->Result());
    }

    // A saved calculation's β and S are that file's: the next file without them gets back the
    // user's, unless the user typed others over the file's. What is kept between starts is the
    // user's.
    void ASavedFilesHeatingRateAndAreaAreItsOwn() {
        QTemporaryDir dir;
        const QString saved = SaveCalculatedLevel(dir);
        const QString plain = DataFile(u"beo-2.csv"_s);
        session->SetHeatingRateText(u"60"_s);
        session->SetAreaText(u"1.5"_s);
        const auto kept = [this] {
            vorn::PageSettings settings;
            session->Keep(settings);
            return QStringList{settings.heatingRate, settings.area};
        };
        Open(saved);
        QCOMPARE(session->HeatingRateText(), u"3"_s);
        QCOMPARE(session->AreaText(), u"2"_s);
        QCOMPARE(kept(), (QStringList{u"60"_s, u"1.5"_s}));
        Open(plain);
        QCOMPARE(session->HeatingRateText(), u"60"_s);
        QCOMPARE(session->AreaText(), u"1.5"_s);

        Open(saved);
        session->SetHeatingRateText(u"5"_s);
        QCOMPARE(kept(), (QStringList{u"5"_s, u"1.5"_s}));
        Open(plain);
        QCOMPARE(session->HeatingRateText(), u"5"_s);
        QCOMPARE(session->AreaText(), u"1.5"_s);

        // A series' curves have their own from their files; the fields keep the user's.
        Open(saved);
        Open({saved, plain});
        QCOMPARE(session->HeatingRateText(), u"5"_s);
        const std::vector<vorn::analysis::SeriesCurve> curves = session->SeriesCurves(5);
        QCOMPARE(curves[0].heatingRate, std::optional(3.0));
        QCOMPARE(curves[0].area, std::optional(2.0));
        QCOMPARE(curves[1].heatingRate, std::optional(5.0));
        QVERIFY(!curves[1].area);
    }

    // A file that says its unit is fitted in it, a TL record in counts by the Poisson likelihood;
    // the user's unit comes back with the next plain curve. A unit the user chooses over the
    // file's is the user's from then on, and what is kept between starts is the user's.
    void AFilesUnitIsItsOwnUntilTheUserChooses() {
        QTemporaryDir dir;
        const QString saved = SaveCalculatedLevel(dir);
        const QString record = SaveOneRecord(dir);
        const QString plain = DataFile(u"beo-2.csv"_s);
        const auto kept = [this] {
            vorn::PageSettings settings;
            session->Keep(settings);
            return settings.unit;
        };
        Open(plain);
        session->ChooseUnit(CurrentUnit::Picoampere);
        Open(record);
        QCOMPARE(session->Unit(), CurrentUnit::Counts);
        QCOMPARE(session->UnitOfCurve(*session->Curve()), CurrentUnit::Counts);
        QCOMPARE(kept(), CurrentUnit::Picoampere);
        session->SetPeakCount(1);
        Fit();
        QCOMPARE(session->Result()->unit, CurrentUnit::Counts);
        QCOMPARE(session->Result()->likelihood, vorn::analysis::Likelihood::Poisson);
        Open(saved);
        QCOMPARE(session->Unit(), CurrentUnit::Nanoampere);
        Open(plain);
        QCOMPARE(session->Unit(), CurrentUnit::Picoampere);

        Open(record);
        session->ChooseUnit(CurrentUnit::Nanoampere);
        QCOMPARE(kept(), CurrentUnit::Nanoampere);
        Fit();
        QCOMPARE(session->Result()->unit, CurrentUnit::Nanoampere);
        QCOMPARE(session->Result()->likelihood, vorn::analysis::Likelihood::LeastSquares);
        Open(plain);
        QCOMPARE(session->Unit(), CurrentUnit::Nanoampere);
    }

    // Each curve of a series is fitted in what its file says of its unit, TL records in counts,
    // text files in the session's unit; the unit shown is the curves' when they agree and the
    // user's when they do not, and a unit chosen after opening is every curve's.
    void EachCurveOfASeriesIsFittedInTheUnitItsFileSays() {
        const QString sequence = DataFile(u"instrument/BINfile_V8.binx"_s);
        session->ChooseUnit(CurrentUnit::Picoampere);
        Open(sequence);
        QCOMPARE(session->Unit(), CurrentUnit::Counts);
        Open({DataFile(u"lbo.csv"_s), sequence});
        QCOMPARE(static_cast<int>(session->Curves().size()), 3);
        QCOMPARE(session->Unit(), CurrentUnit::Picoampere);
        session->SetBackground(Background::None);
        session->SetPeakCount(1);
        Fit();
        const auto units = [this] {
            std::vector<CurrentUnit> fitted;
            for (const vorn::analysis::SeriesCurveResult& c : session->SeriesFitResult()->curves) {
                fitted.push_back(c.fit.unit);
            }
            return fitted;
        };
        QCOMPARE(units(), (std::vector<CurrentUnit>{CurrentUnit::Picoampere, CurrentUnit::Counts,
                                                    CurrentUnit::Counts}));
        session->ChooseUnit(CurrentUnit::Nanoampere);
        Fit();
        QCOMPARE(units(), std::vector<CurrentUnit>(3, CurrentUnit::Nanoampere));
    }

    // A series' curve has its file's β (an instrument's record), else the field's, unless one is
    // typed for it; a typed β stays while the same records are read with other options, and
    // goes with other files.
    void ASeriesCurvesOwnHeatingRate() {
        const QString sequence = DataFile(u"instrument/BINfile_V8.binx"_s);
        const QStringList files = {DataFile(u"lbo.csv"_s), sequence};
        Open(files);
        session->SetHeatingRateText(u"7"_s);
        QVERIFY(!session->OwnHeatingRate(0));
        QCOMPARE(session->OwnHeatingRate(1), std::optional(300.0));
        session->SetCurveHeatingRate(0, 18);
        session->SetCurveHeatingRate(2, 30);
        QVERIFY(session->HeatingRateTyped(0));
        QVERIFY(!session->HeatingRateTyped(1));
        const std::vector<vorn::analysis::SeriesCurve> curves = session->SeriesCurves(7);
        QCOMPARE(curves[0].heatingRate, std::optional(18.0));
        QCOMPARE(curves[1].heatingRate, std::optional(300.0));
        QCOMPARE(curves[2].heatingRate, std::optional(30.0));
        QCOMPARE(curves[0].name, DataFile(u"lbo.csv"_s).toStdString());
        QCOMPARE(curves[2].name, sequence.toStdString() + "#2");

        vorn::analysis::ReadOptions celsius;
        celsius.celsius = true;
        session->SetReading(celsius);
        QCOMPARE(session->OwnHeatingRate(0), std::optional(18.0));
        session->SetCurveHeatingRate(0, std::nullopt);
        QVERIFY(!session->OwnHeatingRate(0));
        Open({sequence, DataFile(u"lbo.csv"_s)});
        QVERIFY(!session->HeatingRateTyped(1));
        QCOMPARE(session->OwnHeatingRate(1), std::optional(300.0));
        QVERIFY(!session->OwnHeatingRate(2));
    }

    // Each file's settings are its own: another file starts from the defaults, whatever the one
    // before was set to, and a file opened again has its settings, its fit and what was told of
    // its peaks back, without a fit. The user's β comes with every file.
    void EachFileKeepsItsOwnSettings() {
        OpenAndFit(u"beo-2.csv"_s, 2);
        session->SetSign(ValueSign::Keep);
        session->SetRange(u"320"_s, u""_s);
        session->SetKinetics(KineticsSetting::Given(Kinetics::FirstOrder));
        session->SetRobust(true);
        session->Hold(1, PeakQuantity::E, 1.2);
        const vorn::analysis::FitResult fitted = *session->Result();

        QSignalSpy busy(session.get(), &AnalysisSession::BusyChanged);
        Open(DataFile(u"lbo.csv"_s));
        QCOMPARE(session->Sign(), ValueSign::Automatic);
        QCOMPARE(session->RangeFromText(), QString());
        QVERIFY(session->Choices() == vorn::FitChoices());
        QVERIFY(!session->Result());
        QVERIFY(!session->HasPeakChoices());
        QCOMPARE(session->HeatingRateText(), u"60"_s);
        session->SetPeakCount(3);

        Open(DataFile(u"beo-2.csv"_s));
        QCOMPARE(session->Sign(), ValueSign::Keep);
        QCOMPARE(session->RangeFromText(), u"320"_s);
        QCOMPARE(session->Choices().peakCount, std::optional(2));
        QCOMPARE(session->Choices().background, std::optional(Background::None));
        QVERIFY(session->Choices().kinetics == KineticsSetting::Given(Kinetics::FirstOrder));
        QVERIFY(session->Choices().robust);
        QVERIFY(session->Result().has_value());
        QCOMPARE(session->Result()->peaks[1].tm, fitted.peaks[1].tm);
        QCOMPARE(session->ResultLines().residuals.size(), session->Curve()->values.size());
        QCOMPARE(session->Held(1, PeakQuantity::E), std::optional(1.2));
        QCOMPARE(busy.count(), 0);
        Open(DataFile(u"lbo.csv"_s));
        QCOMPARE(session->Choices().peakCount, std::optional(3));
    }

    // The records outlive the session: the next start opens a file with its settings, its fit
    // and its holds; a file whose points have changed since keeps its settings, not its fit.
    void RecordsOutliveTheSession() {
        QTemporaryDir dir;
        const QString copy = dir.filePath(u"copy.csv"_s);
        QVERIFY(QFile::copy(DataFile(u"beo-2.csv"_s), copy));
        Open(copy);
        session->ChooseUnit(CurrentUnit::Counts);
        session->SetHeatingRateText(u"60"_s);
        session->SetBackground(Background::None);
        session->SetPeakCount(2);
        Fit();
        session->Hold(0, PeakQuantity::Tm, session->Result()->peaks[0].tm);
        vorn::PageSettings kept;
        session->Keep(kept);

        session = std::make_unique<AnalysisSession>();
        session->Restore(kept);
        Open(copy);
        QCOMPARE(session->Choices().peakCount, std::optional(2));
        QVERIFY(session->Result().has_value());
        QVERIFY(session->Held(0, PeakQuantity::Tm).has_value());

        // Another measurement saved under the same name.
        QFile::remove(copy);
        QVERIFY(QFile::copy(DataFile(u"lbo.csv"_s), copy));
        session = std::make_unique<AnalysisSession>();
        session->Restore(kept);
        Open(copy);
        QCOMPARE(session->Choices().peakCount, std::optional(2));
        QVERIFY(!session->Result());
        QVERIFY(!session->HasPeakChoices());
    }

    // A list file of vorn-cli fit --series opens its curves as a series, each with the list's β
    // (and area) as typed for it; the series' method and β come back with its files.
    void AListFileOpensItsSeries() {
        QTemporaryDir dir;
        QByteArray list = "file,beta_K_min,area_mm2\n";
        QStringList files;
        for (int i = 0; i < 3; ++i) {
            files.append(dir.filePath(u"rate-%1.csv"_s.arg(i)));
            WriteFile(files.back(), vorn::testing::CurveAt(vorn::testing::RatesPerSecond[i]));
            list += "rate-" + QByteArray::number(i) + ".csv," +
                    QByteArray::number(vorn::testing::RatesPerSecond[i] * 60) +
                    (i == 1 ? ",3\n" : "\n");
        }
        const QString listPath = dir.filePath(u"series.txt"_s);
        WriteFile(listPath, list);
        const QString thrown = Thrown([&] { session->OpenSeriesList(listPath); });
        QVERIFY2(thrown.isEmpty(), qPrintable(thrown));
        QCOMPARE(session->Paths(), files);
        QVERIFY(session->IsSeries());
        for (int i = 0; i < 3; ++i) {
            QVERIFY(session->HeatingRateTyped(i));
            QCOMPARE(session->OwnHeatingRate(i),
                     std::optional(vorn::testing::RatesPerSecond[i] * 60));
        }
        QCOMPARE(session->SeriesCurves(2)[1].area, std::optional(3.0));
        QVERIFY(!session->SeriesCurves(2)[0].area);
        session->SetMethod(SeriesMethod::HeatingRate);
        session->SetCurveHeatingRate(2, 40);

        Open(DataFile(u"lbo.csv"_s));
        QCOMPARE(session->Method(), SeriesMethod::EachCurve);
        Open(files);
        QCOMPARE(session->Method(), SeriesMethod::HeatingRate);
        QCOMPARE(session->OwnHeatingRate(0), std::optional(vorn::testing::RatesPerSecond[0] * 60));
        QCOMPARE(session->OwnHeatingRate(2), std::optional(40.0));

        // A list with a line that is none, one that names no curve, and one of other bytes than
        // text are refused with their names, and change nothing.
        WriteFile(listPath, "rate-0.csv,1\nrate-1.csv\n");
        QCOMPARE(
            Thrown([&] { session->OpenSeriesList(listPath); }),
            u"ファイル %1 の 2 行目: 'rate-1.csv' はファイル名と温度上昇率 (K/min) の行ではあり"
            u"ません"_s.arg(listPath));
        WriteFile(listPath, "file,beta_K_min\n");
        QCOMPARE(Thrown([&] { session->OpenSeriesList(listPath); }),
                 u"ファイル %1 には曲線のファイル名と温度上昇率の行がありません"_s.arg(listPath));
        WriteFile(listPath, QByteArray("a\0b", 3));
        QVERIFY(Thrown([&] { session->OpenSeriesList(listPath); }).contains(listPath));
        QCOMPARE(session->Paths(), files);

        // A list of thermal windows gives each curve its Tp, Td and field, in its own order of
        // columns, an empty field none.
        WriteFile(listPath, "tp_K,file,beta_K_min,td_K,field_V_m\n300,rate-0.csv,6,295,1e6\n"
                            "310,rate-1.csv,6,305,\n");
        const QString windows = Thrown([&] { session->OpenSeriesList(listPath); });
        QVERIFY2(windows.isEmpty(), qPrintable(windows));
        const std::vector<vorn::analysis::SeriesCurve> curves = session->SeriesCurves(2);
        QCOMPARE(curves[0].window.polingTemperature, std::optional(300.0));
        QCOMPARE(curves[0].window.field, std::optional(1e6));
        QCOMPARE(curves[1].window.fieldOffTemperature, std::optional(305.0));
        QVERIFY(!curves[1].window.field);
    }

    // A range given for a peak's parameter and a start typed for a peak go into the next fit as
    // --bounds and --start would give them, a fit of the shown fit's count; the range binds, the
    // start is used once, and a kinetics without the parameter lets its range go.
    void RangesAndStartsGoIntoTheNextFit() {
        OpenAndFit(u"beo-2.csv"_s, 2);
        const vorn::analysis::FitResult fitted = *session->Result();
        session->SetPeakCount(std::nullopt);
        const double upper = fitted.peaks[0].e - 0.05;
        session->SetBound(0, PeakQuantity::E, vorn::ParameterRange{0.5, upper});
        session->SetStart(1, fitted.peaks[1].tm + 2);
        QCOMPARE(session->Choices().peakCount, std::optional(2));
        const vorn::analysis::FitSettings settings = session->SettingsOfFit();
        QCOMPARE(settings.peakCount, std::optional(2));
        QCOMPARE(settings.bounds.size(), std::size_t{1});
        QCOMPARE(settings.bounds[0].peak, 1);
        QCOMPARE(settings.bounds[0].upper, upper);
        QCOMPARE(settings.startTemperatures,
                 (std::vector<double>{fitted.peaks[0].tm, fitted.peaks[1].tm + 2}));
        Fit();
        QVERIFY(session->Result()->peaks[0].e <= upper);
        QVERIFY(!session->Start(1));
        QVERIFY(session->Bound(0, PeakQuantity::E).has_value());

        session->SetKinetics(KineticsSetting::Given(Kinetics::GeneralOrder));
        session->SetBound(1, PeakQuantity::Order, vorn::ParameterRange{1.2, INFINITY});
        QVERIFY(session->Bound(1, PeakQuantity::Order).has_value());
        session->SetKinetics(KineticsSetting::Given(Kinetics::FirstOrder));
        QVERIFY(!session->Bound(1, PeakQuantity::Order));
        QVERIFY(session->Bound(0, PeakQuantity::E).has_value());
        // A range with no end given is none.
        session->SetBound(0, PeakQuantity::E, vorn::ParameterRange{});
        QVERIFY(!session->HasPeakChoices());
    }

    // β and S are read as the form reads its fields, β before S: the same conversion, messages
    // and decimal separator; a value the fit cannot take gives the analysis' message.
    void FieldsAreReadAsTheFormReadsThem_data() {
        QTest::addColumn<char>("separator");
        QTest::addColumn<QString>("beta");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("message");
        QTest::addColumn<double>("heatingRate");

        QTest::newRow("letter") << '.' << u"x"_s << u"1"_s << u"'x' は浮動小数点数ではありません"_s
                                << 0.0;
        QTest::newRow("β read before S")
            << '.' << u"2 0"_s << u"y"_s << u"'2 0' は浮動小数点数ではありません"_s << 0.0;
        QTest::newRow("beyond double")
            << '.' << u"1e400"_s << u"1"_s << u"浮動小数点数のオーバーフロー"_s << 0.0;
        QTest::newRow("zero") << '.' << u"0"_s << u"1"_s << u"温度上昇率は正の値にして下さい"_s
                              << 0.0;
        QTest::newRow("negative area")
            << '.' << u"2"_s << u"-1"_s << u"断面積は正の値にして下さい"_s << 0.0;
        QTest::newRow("decimal comma") << ',' << u"1,5"_s << u"0,5"_s << QString() << 1.5;
        QTest::newRow("point where the comma is the separator")
            << ',' << u"1.5"_s << u"1"_s << u"'1.5' は浮動小数点数ではありません"_s << 0.0;
    }

    void FieldsAreReadAsTheFormReadsThem() {
        QFETCH(char, separator);
        QFETCH(QString, beta);
        QFETCH(QString, area);
        QFETCH(QString, message);
        QFETCH(double, heatingRate);

        const vorn::ScopedDecimalSeparator scoped(separator);
        Open(DataFile(u"beo-2.csv"_s));
        session->SetPeakCount(1);
        session->SetHeatingRateText(beta);
        session->SetAreaText(area);
        QCOMPARE(FitError(), message);
        if (message.isEmpty()) {
            QCOMPARE(session->Result()->heatingRate, heatingRate);
            QCOMPARE(session->Result()->area, 0.5);
        } else {
            QVERIFY(!session->Result());
        }
    }

    // The choices the fit is given, each as the command line would give it.
    void ChoicesGoIntoTheFit_data() {
        QTest::addColumn<QString>("choice");
        QTest::addRow("standard kinetics, automatic count and background") << u"standard"_s;
        QTest::addRow("a kinetics given") << u"general"_s;
        QTest::addRow("automatic kinetics") << u"automatic"_s;
        QTest::addRow("a count and a background") << u"count"_s;
        QTest::addRow("robust, flipped, counts") << u"robust"_s;
        QTest::addRow("a range in degrees Celsius") << u"celsius"_s;
        QTest::addRow("a range open below") << u"upper"_s;
    }

    void ChoicesGoIntoTheFit() {
        QFETCH(QString, choice);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"curve.csv"_s);
        WriteFile(path, "300,1\n301,2\n302,3\n303,2\n");
        Open(path);
        vorn::analysis::FitSettings expected;
        expected.heatingRate = 2;
        expected.area = 1;
        expected.unit = CurrentUnit::Nanoampere;
        expected.background.reset();
        if (choice == u"general"_s) {
            session->SetKinetics(KineticsSetting::Given(Kinetics::GeneralOrder));
            expected.kinetics = Kinetics::GeneralOrder;
            expected.kineticsGiven = true;
        } else if (choice == u"automatic"_s) {
            session->SetKinetics(KineticsSetting::Automatic());
            expected.automaticKinetics = true;
            expected.kineticsGiven = true;
        } else if (choice == u"count"_s) {
            session->SetPeakCount(3);
            session->SetBackground(Background::Linear);
            expected.peakCount = 3;
            expected.background = Background::Linear;
        } else if (choice == u"robust"_s) {
            session->SetRobust(true);
            session->SetSign(ValueSign::Flip);
            session->SetUnit(CurrentUnit::Counts);
            expected.robust = true;
            expected.sign = ValueSign::Flip;
            expected.unit = CurrentUnit::Counts;
        } else if (choice == u"celsius"_s) {
            vorn::analysis::ReadOptions celsius;
            celsius.celsius = true;
            session->SetReading(celsius);
            session->SetRange(u" 26.85 "_s, u"126.85"_s);
            expected.fitRange = {26.85 + 273.15, 126.85 + 273.15};
        } else if (choice == u"upper"_s) {
            session->SetRange(QString(), u"302"_s);
            expected.fitRange = {std::nullopt, 302.0};
        }
        const vorn::analysis::FitSettings settings = session->SettingsOfFit();
        QCOMPARE(settings.heatingRate, expected.heatingRate);
        QCOMPARE(settings.area, expected.area);
        QCOMPARE(settings.peakCount, expected.peakCount);
        QCOMPARE(settings.background, expected.background);
        QCOMPARE(settings.kinetics, expected.kinetics);
        QCOMPARE(settings.kineticsGiven, expected.kineticsGiven);
        QCOMPARE(settings.automaticKinetics, expected.automaticKinetics);
        QVERIFY(settings.peakKinetics.empty());
        QCOMPARE(settings.robust, expected.robust);
        QCOMPARE(settings.unit, expected.unit);
        QCOMPARE(settings.sign, expected.sign);
        QCOMPARE(settings.fitRange.lower, expected.fitRange.lower);
        QCOMPARE(settings.fitRange.upper, expected.fitRange.upper);
        QVERIFY(settings.fixed.empty() && settings.startTemperatures.empty());
    }

    // A value held stays what it is in the next fit, without a standard error, the other peak
    // fitted; a fit that holds values has the count of the fit it holds them of, and another
    // count lets them go.
    void HeldValuesStayInTheNextFit_data() {
        QTest::addColumn<PeakQuantity>("quantity");
        QTest::addColumn<double>("held");
        QTest::newRow("E at its value") << PeakQuantity::E << 0.0;
        QTest::newRow("E given") << PeakQuantity::E << 1.05;
        QTest::newRow("Tm given") << PeakQuantity::Tm << 600.0;
    }

    void HeldValuesStayInTheNextFit() {
        QFETCH(PeakQuantity, quantity);
        QFETCH(double, held);
        OpenAndFit(u"beo-2.csv"_s, 2);
        const vorn::analysis::PeakResult fitted = session->Result()->peaks[1];
        if (held == 0) {
            held = fitted.e;
        }
        session->SetPeakCount(std::nullopt);
        QSignalSpy holds(session.get(), &AnalysisSession::HoldsChanged);
        session->Hold(1, quantity, held);
        QCOMPARE(holds.count(), 1);
        QCOMPARE(session->Choices().peakCount, std::optional(2));
        QCOMPARE(session->Held(1, quantity), std::optional(held));
        const vorn::analysis::FitSettings settings = session->SettingsOfFit();
        QCOMPARE(settings.fixed.size(), std::size_t{1});
        QCOMPARE(settings.fixed[0].peak, 2);
        QCOMPARE(settings.startTemperatures.size(), std::size_t{2});
        QCOMPARE(settings.startTemperatures[1], quantity == PeakQuantity::Tm ? held : fitted.tm);

        Fit();
        const vorn::analysis::PeakResult& peak = session->Result()->peaks[1];
        if (quantity == PeakQuantity::E) {
            QCOMPARE(peak.e, held);
            QVERIFY(!peak.eSigma);
        } else {
            QCOMPARE(peak.tm, held);
            QVERIFY(!peak.tmSigma);
        }
        QVERIFY(session->Result()->peaks[0].eSigma.has_value());
        // The hold stays for the next fit, until the count of peaks changes.
        QCOMPARE(session->Held(1, quantity), std::optional(held));
        session->SetPeakCount(2);
        QVERIFY(session->HasHolds());
        session->SetPeakCount(3);
        QVERIFY(!session->HasHolds());
        QCOMPARE(holds.count(), 2);
    }

    // A peak's kinetics chosen takes that peak into it in the next fit, the other as fitted; the
    // held parameter its kinetics does not have goes, and one kinetics for all peaks replaces
    // each peak's own.
    void AKineticsChosenForAPeakIsFittedForIt() {
        OpenAndFit(u"beo-2.csv"_s, 2);
        session->ChoosePeakKinetics(1, Kinetics::OneTrapOneCentre);
        QVERIFY(session->KineticsChosen(1));
        session->Hold(1, PeakQuantity::RetrappingRatio, 0.2);
        session->Hold(1, PeakQuantity::E, session->Result()->peaks[1].e);
        // Its fitted kinetics again: no choice, and no R to hold.
        session->ChoosePeakKinetics(1, Kinetics::FirstOrder);
        QVERIFY(!session->HasKineticsChoices());
        QVERIFY(!session->Held(1, PeakQuantity::RetrappingRatio));
        QVERIFY(session->Held(1, PeakQuantity::E));
        session->Hold(1, PeakQuantity::E, std::nullopt);

        session->ChoosePeakKinetics(1, Kinetics::OneTrapOneCentre);
        const vorn::analysis::FitSettings settings = session->SettingsOfFit();
        QCOMPARE(settings.peakKinetics,
                 (std::vector<Kinetics>{Kinetics::FirstOrder, Kinetics::OneTrapOneCentre}));
        QVERIFY(!settings.automaticKinetics);
        QCOMPARE(settings.peakCount, std::optional(2));
        Fit();
        const auto& peaks = session->Result()->peaks;
        QCOMPARE(peaks[0].kinetics, Kinetics::FirstOrder);
        QCOMPARE(peaks[1].kinetics, Kinetics::OneTrapOneCentre);
        QVERIFY(peaks[1].parameter && peaks[1].parameterSigma);
        QVERIFY(!session->HasKineticsChoices());

        session->Hold(1, PeakQuantity::RetrappingRatio, *peaks[1].parameter);
        session->ChoosePeakKinetics(0, Kinetics::GeneralOrder);
        session->SetKinetics(KineticsSetting::Given(Kinetics::GaussianEnergies));
        QVERIFY(!session->HasKineticsChoices());
        QVERIFY(!session->HasHolds());
        Fit();
        for (const auto& p : session->Result()->peaks) {
            QCOMPARE(p.kinetics, Kinetics::GaussianEnergies);
        }
    }

    // A series' curves would all start from one curve's peaks: it holds nothing.
    void ASeriesHoldsNothing() {
        QTemporaryDir dir;
        OpenTheFiveCurves(dir, SeriesMethod::EachCurve);
        Fit();
        QVERIFY(!session->HoldsOffered());
        session->Hold(0, PeakQuantity::E, 1.0);
        session->ChoosePeakKinetics(0, Kinetics::GeneralOrder);
        QVERIFY(!session->HasHolds());
        QVERIFY(!session->HasKineticsChoices());
    }

    // A robust fit has standard errors too, from the loss's weighted curvature.
    void RobustFitsHaveStandardErrors() {
        session->SetRobust(true);
        OpenAndFit(u"beo-2.csv"_s, 2);
        const vorn::analysis::PeakResult& peak = session->Result()->peaks[0];
        QVERIFY(session->Result()->robust);
        QVERIFY(peak.tmSigma && peak.imSigma && peak.eSigma && peak.nuSigma);
    }

    // A fit turns a curve of negative currents, and says so; kept as it is, it has no peak. The
    // range leaves the points outside it out of the fit, and one without a point is refused.
    void SignAndRange() {
        QTemporaryDir dir;
        const QString negative = dir.filePath(u"negative.csv"_s);
        {
            QFile in(DataFile(u"beo-2.csv"_s));
            QVERIFY(in.open(QIODevice::ReadOnly));
            in.readLine(); // the heading line
            QByteArray out;
            while (!in.atEnd()) {
                const QList<QByteArray> fields = in.readLine().trimmed().split(',');
                out += fields[0] + ",-" + fields[1] + "\n";
            }
            WriteFile(negative, out);
        }
        Open(negative);
        session->SetHeatingRateText(u"60"_s);
        session->SetPeakCount(2);
        Fit();
        const vorn::analysis::FitResult& flipped = *session->Result();
        QCOMPARE(flipped.sign, ValueSign::Flip);
        QVERIFY(std::any_of(flipped.warnings.begin(), flipped.warnings.end(), [](const auto& w) {
            return w.code == vorn::analysis::WarningCode::SignFlipped;
        }));
        QVERIFY(std::all_of(flipped.peaks.begin(), flipped.peaks.end(),
                            [](const auto& peak) { return peak.im > 0; }));
        QCOMPARE(session->ResultLines().residuals.size(), session->Curve()->values.size());

        session->SetSign(ValueSign::Keep);
        QCOMPARE(FitError(), u"測定値に正の値がありません: ピークを求められません"_s);
        session->SetSign(ValueSign::Automatic);
        session->SetRange(QString(), u"600"_s);
        Fit();
        QCOMPARE(session->Result()->fitRange.upper, std::optional(600.0));
        QVERIFY(session->Result()->fitTo <= 600);
        QVERIFY(!session->Result()->fitRange.lower);
        session->SetRange(u"900"_s, QString());
        QVERIFY(!FitError().isEmpty());
    }

    // A fit runs on a worker and tells its start and its end; a fit while another runs replaces
    // it with the settings of then, and the first one's outcome never arrives.
    void ASecondFitReplacesTheFirst() {
        OpenMeasured(u"lbo.csv"_s, 0);
        session->SetPeakCount(std::nullopt);
        session->SetBackground(std::nullopt);
        QSignalSpy busy(session.get(), &AnalysisSession::BusyChanged);
        QSignalSpy ended(session.get(), &AnalysisSession::FitEnded);
        session->Fit();
        QVERIFY(session->IsFitting());
        session->SetPeakCount(2);
        session->SetBackground(Background::None);
        session->Fit();
        QVERIFY(ended.wait(60000));
        QTest::qWait(200);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(busy.count(), 4);
        QCOMPARE(busy.last().value(0).toBool(), false);
        QCOMPARE(session->Result()->peaks.size(), std::size_t{2});
        QVERIFY(session->Result()->countsTried.empty());
        QCOMPARE(session->ResultLines().lines.peaks.size(), std::size_t{2});
    }

    // A cancel ends the fit without an error, and the session keeps the result it had; a new
    // file ends it too, its outcome dropped.
    void CancelAndANewFileKeepTheSessionAsItWas() {
        OpenAndFit(u"lbo.csv"_s, 2);
        const double e = session->Result()->peaks[0].e;
        session->SetPeakCount(std::nullopt);
        session->SetKinetics(KineticsSetting::Given(Kinetics::GeneralOrder));
        QSignalSpy results(session.get(), &AnalysisSession::ResultChanged);
        QSignalSpy cancelled(session.get(), &AnalysisSession::FitEnded);
        session->Fit();
        session->CancelFit();
        QVERIFY(cancelled.wait(10000));
        QCOMPARE(cancelled.value(0).value(0).value<std::string>(), std::string());
        QCOMPARE(results.count(), 0);
        QCOMPARE(session->Result()->peaks.size(), std::size_t{2});
        QCOMPARE(session->Result()->peaks[0].e, e);

        QSignalSpy ended(session.get(), &AnalysisSession::FitEnded);
        QSignalSpy busy(session.get(), &AnalysisSession::BusyChanged);
        session->Fit();
        Open(DataFile(u"beo-2.csv"_s));
        QVERIFY(!session->IsFitting());
        QCOMPARE(busy.count(), 2);
        QVERIFY(!ended.wait(500));
        QVERIFY(!session->Result());
    }

    // The session goes in the middle of fits, the running one and one it replaced: their threads
    // are stopped and waited for.
    void DestroyingTheSessionDuringAFitWaitsForIt() {
        OpenMeasured(u"al2o3c.csv"_s, 0);
        session->SetPeakCount(std::nullopt);
        session->SetKinetics(KineticsSetting::Given(Kinetics::GeneralOrder));
        session->Fit();
        session->Fit();
        QVERIFY(session->IsFitting());
        session.reset();
    }

    // What a fit says of itself: an automatic count the count it fits, of how many, and the
    // start, then each stage after the search, the choice of kinetics counting its trials with
    // the bar moving on; a series the curves done, which never fall back though told out of
    // order, and the joint fit after them.
    void ProgressTellsWhereTheFitIs() {
        OpenMeasured(u"lbo.csv"_s, 0);
        session->SetPeakCount(std::nullopt);
        QStringList texts;
        std::vector<std::optional<double>> fractions;
        connect(session.get(), &AnalysisSession::ProgressChanged, this, [&] {
            texts.append(session->CurrentProgress().text);
            fractions.push_back(session->CurrentProgress().fraction);
        });
        Fit();
        QCOMPARE(texts.front(), u"解析中"_s);
        const QRegularExpression count(
            u"^解析中  ピーク \\d+ 個 \\(\\d+ / \\d+\\)  初期値 \\d+(  経過 \\d+ 秒)?$"_s);
        QVERIFY(std::any_of(texts.begin(), texts.end(),
                            [&](const QString& text) { return count.match(text).hasMatch(); }));
        QVERIFY(std::any_of(texts.begin(), texts.end(), [](const QString& text) {
            return text.startsWith(u"解析中  E の尤度プロファイル"_s);
        }));

        OpenMeasured(u"beo-2.csv"_s, 2);
        session->SetKinetics(KineticsSetting::Automatic());
        texts.clear();
        fractions.clear();
        Fit();
        const QRegularExpression trial(u"^解析中  反応速度論の選択 \\((\\d+) / 18\\)"_s);
        int trials = 0;
        double lastFraction = -1;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QRegularExpressionMatch match = trial.match(texts[i]);
            if (match.hasMatch() && match.captured(1).toInt() > trials) {
                QCOMPARE(match.captured(1).toInt(), trials + 1);
                trials = match.captured(1).toInt();
                QVERIFY(fractions[static_cast<std::size_t>(i)].has_value());
                QVERIFY(*fractions[static_cast<std::size_t>(i)] > lastFraction);
                lastFraction = *fractions[static_cast<std::size_t>(i)];
            }
        }
        QCOMPARE(trials, 18);

        for (const SeriesMethod method : {SeriesMethod::HeatingRate, SeriesMethod::Global}) {
            QTemporaryDir dir;
            OpenTheFiveCurves(dir, method);
            texts.clear();
            Fit();
            QCOMPARE(texts.front(), u"解析中  曲線 0 / 5"_s);
            QCOMPARE(texts.back(), method == SeriesMethod::Global
                                       ? u"解析中  同時フィット (曲線 5 本)"_s
                                       : u"解析中  曲線 5 / 5"_s);
            static const QRegularExpression counted(u"^解析中  曲線 (\\d) / 5$"_s);
            int done = 0;
            for (const QString& text : texts) {
                const QRegularExpressionMatch match = counted.match(text);
                if (match.hasMatch()) {
                    QVERIFY2(match.captured(1).toInt() >= done, qPrintable(text));
                    done = match.captured(1).toInt();
                }
            }
        }
    }

    // A series fitted by the heating-rate method gives the levels back; the curve shown has its
    // part of the fit, with its lines, and the others theirs.
    void ASeriesFitGivesEachCurveItsPart() {
        QTemporaryDir dir;
        OpenTheFiveCurves(dir, SeriesMethod::HeatingRate);
        QVERIFY(!session->FitOfCurve(0));
        Fit();
        const vorn::analysis::SeriesResult& series = *session->SeriesFitResult();
        QCOMPARE(series.method, SeriesMethod::HeatingRate);
        QCOMPARE(series.peaks.size(), std::size_t{2});
        for (std::size_t k = 0; k < 2; ++k) {
            QVERIFY(std::abs(series.peaks[k].e / vorn::testing::Traps[k].e - 1) < 1e-5);
        }
        QCOMPARE(session->Result()->heatingRate, vorn::testing::RatesPerSecond[0] * 60);

        QSignalSpy shown(session.get(), &AnalysisSession::ShownCurveChanged);
        session->ShowCurve(3);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(session->Result()->heatingRate, vorn::testing::RatesPerSecond[3] * 60);
        QCOMPARE(session->Result()->peaks[0].tm, series.curves[3].fit.peaks[0].tm);
        QCOMPARE(session->ResultLines().residuals.size(), session->Curve()->values.size());
        QCOMPARE(session->FitOfCurve(1), &series.curves[1].fit);
        QCOMPARE(session->LinesOfCurve(1)->residuals.size(), std::size_t{500});
        QVERIFY(!session->FitOfCurve(5));
    }
};

int RunUiTests(int argc, char** argv) {
    AnalysisSessionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AnalysisSessionTest.moc"
