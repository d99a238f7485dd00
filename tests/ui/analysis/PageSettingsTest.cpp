// What the analysis page keeps between starts: each choice stored by its name and read back,
// a name this program does not know leaving the form's choice, and a configuration that kept
// the choices by their place in the page's boxes read once and written back by name.

#include "tests/ui/UiTestMain.h"

#include "ui/analysis/PageSettings.h"

#include <QSettings>
#include <QtTest>

using namespace Qt::StringLiterals;
using vorn::FitChoices;
using vorn::KineticsSetting;
using vorn::PageSettings;
using vorn::analysis::Background;
using vorn::analysis::CurrentUnit;
using vorn::analysis::Kinetics;

Q_DECLARE_METATYPE(vorn::PageSettings)

namespace {

QSettings Store() {
    return QSettings(u"vorn"_s, u"vorn"_s);
}

// The choices as stored, key by key in the group "analysis".
QStringList StoredChoices() {
    QSettings store = Store();
    store.beginGroup(u"analysis"_s);
    QStringList stored;
    for (const char* key : {"unit", "peakCount", "background", "kinetics"}) {
        stored.append(store.value(QLatin1String(key)).toString());
    }
    return stored;
}

void Store(const QStringList& keys, const QVariantList& values) {
    QSettings store = Store();
    store.beginGroup(u"analysis"_s);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        store.setValue(keys[i], values[i]);
    }
}

PageSettings Choices(CurrentUnit unit, std::optional<int> count,
                     std::optional<Background> background, KineticsSetting kinetics) {
    PageSettings settings;
    settings.unit = unit;
    settings.fit = FitChoices{count, background, kinetics, false};
    return settings;
}

void CompareChoices(const PageSettings& read, const PageSettings& expected) {
    QCOMPARE(read.unit, expected.unit);
    QCOMPARE(read.fit.peakCount, expected.fit.peakCount);
    QCOMPARE(read.fit.background, expected.fit.background);
    QVERIFY(read.fit.kinetics == expected.fit.kinetics);
}

} // namespace

class PageSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { Store().clear(); }

    void ChoicesAreKeptByName_data() {
        QTest::addColumn<PageSettings>("settings");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("the form's")
            << PageSettings() << QStringList{u"nA"_s, u"auto"_s, u"auto"_s, u"standard"_s};
        QTest::newRow("counts, a count, exponential")
            << Choices(CurrentUnit::Counts, 3, Background::Exponential,
                       KineticsSetting::Given(Kinetics::ExponentialEnergies))
            << QStringList{u"counts"_s, u"3"_s, u"exponential"_s, u"exponential"_s};
        QTest::newRow("automatic kinetics, no background")
            << Choices(CurrentUnit::Microampere, 13, Background::None, KineticsSetting::Automatic())
            << QStringList{u"uA"_s, u"13"_s, u"none"_s, u"auto"_s};
    }

    void ChoicesAreKeptByName() {
        QFETCH(PageSettings, settings);
        QFETCH(QStringList, names);
        settings.heatingRate = u"7,5"_s;
        settings.fit.robust = true;
        settings.recentFiles = QStringList{u"/a.csv"_s};
        vorn::SavePageSettings(settings);
        QCOMPARE(StoredChoices(), names);
        const PageSettings read = vorn::LoadPageSettings();
        CompareChoices(read, settings);
        QCOMPARE(read.heatingRate, u"7,5"_s);
        QVERIFY(read.fit.robust);
        QCOMPARE(read.recentFiles, settings.recentFiles);
    }

    // A configuration of before, each choice the place of its entry in the page's box, reads as
    // the boxes listed them; saved again, it holds the names.
    void ChoicesKeptByPlaceAreReadOnce_data() {
        QTest::addColumn<QVariantList>("places");
        QTest::addColumn<PageSettings>("expected");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("the first entries")
            << QVariantList{0, 0, 0, 0}
            << Choices(CurrentUnit::Nanoampere, std::nullopt, std::nullopt,
                       KineticsSetting::Given(Kinetics::FirstOrder))
            << QStringList{u"nA"_s, u"auto"_s, u"auto"_s, u"first"_s};
        QTest::newRow("counts, 4 peaks, linear, general order")
            << QVariantList{4, 4, 3, 1}
            << Choices(CurrentUnit::Counts, 4, Background::Linear,
                       KineticsSetting::Given(Kinetics::GeneralOrder))
            << QStringList{u"counts"_s, u"4"_s, u"linear"_s, u"general"_s};
        QTest::newRow("automatic kinetics")
            << QVariantList{1, 13, 4, 6}
            << Choices(CurrentUnit::Picoampere, 13, Background::Exponential,
                       KineticsSetting::Automatic())
            << QStringList{u"pA"_s, u"13"_s, u"exponential"_s, u"auto"_s};
        QTest::newRow("standard kinetics, no background")
            << QVariantList{3, 1, 1, 7}
            << Choices(CurrentUnit::Ampere, 1, Background::None, KineticsSetting::Standard())
            << QStringList{u"A"_s, u"1"_s, u"none"_s, u"standard"_s};
        // No box had these places: the form's choices.
        QTest::newRow("places no box had")
            << QVariantList{5, 14, -1, 8} << PageSettings()
            << QStringList{u"nA"_s, u"auto"_s, u"auto"_s, u"standard"_s};
    }

    void ChoicesKeptByPlaceAreReadOnce() {
        QFETCH(QVariantList, places);
        QFETCH(PageSettings, expected);
        QFETCH(QStringList, names);
        Store({u"unit"_s, u"peakCount"_s, u"background"_s, u"kinetics"_s}, places);
        const PageSettings read = vorn::LoadPageSettings();
        CompareChoices(read, expected);
        vorn::SavePageSettings(read);
        QCOMPARE(StoredChoices(), names);
        CompareChoices(vorn::LoadPageSettings(), expected);
    }

    // A name another version wrote, or nothing stored, leaves the form's choice.
    void UnknownNamesKeepTheFormsChoices() {
        Store({u"unit"_s, u"peakCount"_s, u"background"_s, u"kinetics"_s},
              {u"mA"_s, u"many"_s, u"cubic"_s, u"fourth"_s});
        CompareChoices(vorn::LoadPageSettings(), PageSettings());
        Store().clear();
        CompareChoices(vorn::LoadPageSettings(), PageSettings());
    }
};

int RunUiTests(int argc, char** argv) {
    PageSettingsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "PageSettingsTest.moc"
