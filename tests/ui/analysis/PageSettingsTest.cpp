// What the analysis page keeps between starts: the user's values, each file's record with its
// choices by their names and its fit whole, a name this program does not know leaving the
// default, and a configuration of before, whose choices were the page's, read once.

#include "tests/ui/UiTestMain.h"

#include "analysis/FitCurve.h"
#include "analysis/Reports.h"
#include "analysis/SeriesFit.h"
#include "analysis/SeriesReports.h"
#include "analysis/SettingNames.h"
#include "tests/analysis/SyntheticCurves.h"
#include "ui/analysis/PageSettings.h"
#include "ui/analysis/RecordJson.h"
#include "ui/analysis/ResultJson.h"

#include <QSettings>
#include <QtTest>

#include <cmath>
#include <random>

using namespace Qt::StringLiterals;
using vorn::CurveRecord;
using vorn::FitChoices;
using vorn::KeptRecord;
using vorn::KineticsSetting;
using vorn::PageSettings;
using vorn::analysis::Background;
using vorn::analysis::CurrentUnit;
using vorn::analysis::Kinetics;
using vorn::analysis::PeakQuantity;

Q_DECLARE_METATYPE(vorn::FitChoices)

namespace {

QSettings Store() {
    return QSettings(u"vorn"_s, u"vorn"_s);
}

void Store(const QStringList& keys, const QVariantList& values) {
    QSettings store = Store();
    store.beginGroup(u"analysis"_s);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        store.setValue(keys[i], values[i]);
    }
}

QVariant Stored(const QString& key) {
    QSettings store = Store();
    store.beginGroup(u"analysis"_s);
    return store.value(key);
}

// The JSON a record was stored as, the `index`-th from 1.
nlohmann::json StoredRecord(int index) {
    return nlohmann::json::parse(
        Stored(u"curves/%1/record"_s.arg(index)).toByteArray().toStdString());
}

KeptRecord RecordOf(const QString& path, const FitChoices& choices) {
    KeptRecord kept{{path}, {}};
    kept.record.choices = choices;
    return kept;
}

void CompareChoices(const FitChoices& read, const FitChoices& expected) {
    QCOMPARE(read.peakCount, expected.peakCount);
    QCOMPARE(read.background, expected.background);
    QVERIFY(read.kinetics == expected.kinetics);
    QCOMPARE(read.robust, expected.robust);
}

// Two noisy first-order peaks, fitted: a result with every part filled (standard errors, the
// totals, the counts tried, the covariance, warnings).
vorn::analysis::FitResult TwoPeakFit() {
    using namespace vorn::analysis;
    MeasuredCurve curve = testing::ModelCurve({{400, 1.0, 1.0, 1}, {440, 0.6, 1.2, 1}},
                                              testing::EvenTemperatures(300, 520, 221));
    std::mt19937 generator(6);
    testing::AddNoise(curve, 0.01, generator);
    FitSettings settings;
    settings.maxPeaks = 3;
    settings.background = std::nullopt;
    return FitCurve(curve, settings);
}

} // namespace

class PageSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { Store().clear(); }

    // A file's choices go into its record by the command line's names, and come back.
    void ChoicesAreKeptByName_data() {
        QTest::addColumn<FitChoices>("choices");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("the form's")
            << FitChoices() << QStringList{u"auto"_s, u"auto"_s, u"standard"_s};
        QTest::newRow("a count, exponential")
            << FitChoices{3, Background::Exponential,
                          KineticsSetting::Given(Kinetics::ExponentialEnergies), true}
            << QStringList{u"3"_s, u"exponential"_s, u"exponential"_s};
        QTest::newRow("automatic kinetics, no background")
            << FitChoices{13, Background::None, KineticsSetting::Automatic(), false}
            << QStringList{u"13"_s, u"none"_s, u"auto"_s};
    }

    void ChoicesAreKeptByName() {
        QFETCH(FitChoices, choices);
        QFETCH(QStringList, names);
        PageSettings settings;
        settings.heatingRate = u"7,5"_s;
        settings.unit = CurrentUnit::Microampere;
        settings.recentFiles = QStringList{u"/a.csv"_s};
        settings.records = {RecordOf(u"/a.csv"_s, choices)};
        vorn::SavePageSettings(settings);
        const nlohmann::json stored = StoredRecord(1);
        QCOMPARE((QStringList{QString::fromStdString(stored["peaks"].get<std::string>()),
                              QString::fromStdString(stored["background"].get<std::string>()),
                              QString::fromStdString(stored["kinetics"].get<std::string>())}),
                 names);
        QCOMPARE(Stored(u"unit"_s).toString(), u"uA"_s);
        const PageSettings read = vorn::LoadPageSettings();
        QCOMPARE(read.heatingRate, u"7,5"_s);
        QCOMPARE(read.unit, CurrentUnit::Microampere);
        QCOMPARE(read.recentFiles, settings.recentFiles);
        QCOMPARE(read.records.size(), std::size_t{1});
        QCOMPARE(read.records[0].paths, QStringList{u"/a.csv"_s});
        CompareChoices(read.records[0].record.choices, choices);
    }

    // The unit was kept by its place in the page's box before it was kept by name: such a
    // configuration reads as the box listed them, and is written back by name. A place no box
    // had keeps the form's.
    void AUnitKeptByPlaceIsReadOnce() {
        const std::pair<int, CurrentUnit> places[] = {{0, CurrentUnit::Nanoampere},
                                                      {1, CurrentUnit::Picoampere},
                                                      {4, CurrentUnit::Counts},
                                                      {5, CurrentUnit::Nanoampere}};
        for (const auto& [place, unit] : places) {
            Store({u"unit"_s}, {place});
            const PageSettings read = vorn::LoadPageSettings();
            QCOMPARE(read.unit, unit);
            vorn::SavePageSettings(read);
            QCOMPARE(Stored(u"unit"_s).toString(),
                     QString::fromLatin1(vorn::analysis::NameOf(unit)));
        }
    }

    // The fit's choices were the whole page's before they were each file's: a configuration of
    // then loses them at the next save, so that no file opens with another's choices.
    void ThePagesChoicesOfBeforeGo() {
        Store({u"peakCount"_s, u"background"_s, u"kinetics"_s, u"robust"_s, u"celsius"_s},
              {3, u"linear"_s, u"general"_s, true, true});
        vorn::SavePageSettings(vorn::LoadPageSettings());
        for (const QString& key :
             {u"peakCount"_s, u"background"_s, u"kinetics"_s, u"robust"_s, u"celsius"_s}) {
            QVERIFY2(!Stored(key).isValid(), qPrintable(key));
        }
    }

    // A name another version wrote leaves the default of that choice; a record that cannot be
    // read at all is left out, the others kept.
    void UnknownNamesKeepTheDefaults() {
        PageSettings settings;
        settings.records = {RecordOf(u"/a.csv"_s, {}), RecordOf(u"/b.csv"_s, {})};
        vorn::SavePageSettings(settings);
        Store({u"curves/1/record"_s, u"curves/2/record"_s},
              {u"{\"peaks\":\"many\",\"background\":\"cubic\",\"kinetics\":\"fourth\","
               u"\"sign\":\"sideways\",\"robust\":true}"_s,
               u"{\"peaks\":"_s});
        const PageSettings read = vorn::LoadPageSettings();
        QCOMPARE(read.records.size(), std::size_t{1});
        CompareChoices(read.records[0].record.choices,
                       FitChoices{std::nullopt, std::nullopt, KineticsSetting::Standard(), true});
        QCOMPARE(read.records[0].record.sign, vorn::analysis::ValueSign::Automatic);
    }

    // Every record keeps its settings; the most recent keep their fit and what they told its
    // peaks too, the others their settings alone.
    void TheMostRecentKeepTheirFits() {
        PageSettings settings;
        CurveRecord fitted;
        fitted.choices.peakCount = 2;
        fitted.result = vorn::analysis::FitResult();
        fitted.result->peaks.resize(2);
        fitted.peaks.holds[{1, PeakQuantity::E}] = 1.2;
        fitted.peaks.bounds[{0, PeakQuantity::Tm}] = {-INFINITY, 398};
        fitted.peaks.starts[1] = 441;
        fitted.peaks.kinetics[0] = Kinetics::GeneralOrder;
        for (int i = 0; i < vorn::RecentFileCount + 2; ++i) {
            settings.records.push_back({{u"/f%1.csv"_s.arg(i)}, fitted});
        }
        vorn::SavePageSettings(settings);
        const PageSettings read = vorn::LoadPageSettings();
        QCOMPARE(read.records.size(), settings.records.size());
        for (std::size_t i = 0; i < read.records.size(); ++i) {
            const CurveRecord& record = read.records[i].record;
            QCOMPARE(record.choices.peakCount, std::optional(2));
            const bool recent = static_cast<int>(i) < vorn::RecentFileCount;
            QCOMPARE(record.result.has_value(), recent);
            QCOMPARE(record.peaks == fitted.peaks, recent);
            QVERIFY(recent || record.peaks.Empty());
        }
    }

    // A fit read back is the fit it was: the reports, which read every field, are the same
    // bytes, and so is the JSON written again; a series' fit likewise.
    void AFitKeptIsTheFitItWas() {
        const vorn::analysis::FitResult fit = TwoPeakFit();
        QVERIFY(fit.covariance.has_value());
        QVERIFY(!fit.countsTried.empty());
        const nlohmann::json json = vorn::ResultToJson(fit);
        const vorn::analysis::FitResult read =
            vorn::ResultFromJson(nlohmann::json::parse(json.dump()));
        QCOMPARE(vorn::analysis::JsonReport(read), vorn::analysis::JsonReport(fit));
        QCOMPARE(vorn::analysis::TextReport(read, "a.csv"),
                 vorn::analysis::TextReport(fit, "a.csv"));
        QCOMPARE(vorn::ResultToJson(read).dump(), json.dump());

        vorn::analysis::SeriesResult series;
        series.curves = {{"a.csv", fit}, {"b.csv", fit}};
        series.warnings = fit.warnings;
        series.peaks.push_back({1,
                                Kinetics::FirstOrder,
                                1.0,
                                0.01,
                                1e12,
                                std::nullopt,
                                std::nullopt,
                                std::nullopt,
                                {{"a.csv", 60, 400, 0.1, 0.0025, 3}},
                                0.99,
                                1.2});
        const nlohmann::json seriesJson = vorn::SeriesResultToJson(series);
        const vorn::analysis::SeriesResult seriesRead =
            vorn::SeriesResultFromJson(nlohmann::json::parse(seriesJson.dump()));
        QCOMPARE(vorn::analysis::SeriesJsonReport(seriesRead),
                 vorn::analysis::SeriesJsonReport(series));
        QCOMPARE(vorn::SeriesResultToJson(seriesRead).dump(), seriesJson.dump());
    }

    // Numbers exactly, infinities and NaN too, which JSON has no number for.
    // The figure last chosen comes back by its unit's name and its numbers; one stored with a
    // number that cannot be used is none, and the next export proposes the chart as shown.
    void TheFigureIsKept() {
        QVERIFY(!vorn::LoadPageSettings().figure);
        PageSettings settings;
        vorn::FigureOptions figure;
        figure.unit = vorn::FigureOptions::SizeUnit::Millimetres;
        figure.width = 85.5;
        figure.height = 60;
        figure.dotsPerInch = 600;
        figure.fontPoints = 8;
        figure.lineScale = 1.5;
        settings.figure = figure;
        vorn::SavePageSettings(settings);
        QCOMPARE(Stored(u"figure/unit"_s).toString(), u"mm"_s);
        QCOMPARE(vorn::LoadPageSettings().figure, std::optional(figure));

        for (const auto& [key, value] : {std::pair{u"figure/width"_s, QVariant(u"wide"_s)},
                                         std::pair{u"figure/unit"_s, QVariant(u"inch"_s)},
                                         std::pair{u"figure/dotsPerInch"_s, QVariant(0)}}) {
            vorn::SavePageSettings(settings);
            Store({key}, {value});
            QVERIFY2(!vorn::LoadPageSettings().figure, qPrintable(key));
        }
        // None saved removes the one stored.
        vorn::SavePageSettings(PageSettings());
        QVERIFY(!Stored(u"figure/unit"_s).isValid());
    }

    void NumbersComeBackExactly() {
        for (const double value :
             {0.1, -1.0 / 3, 6.02214076e23, 5e-324, double(INFINITY), -double(INFINITY)}) {
            const double read = vorn::NumberFromJson(
                nlohmann::json::parse(nlohmann::json(vorn::NumberToJson(value)).dump()));
            QCOMPARE(read, value);
        }
        QVERIFY(std::isnan(vorn::NumberFromJson(vorn::NumberToJson(NAN))));
    }
};

int RunUiTests(int argc, char** argv) {
    PageSettingsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "PageSettingsTest.moc"
