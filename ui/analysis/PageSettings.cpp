/*
 * Loads and saves the analysis page's settings with QSettings. Both directions name the same keys
 * within the same group, so a key changed in one must change in the other. A missing key loads as
 * an empty text, false or no choice. Qt writes the saved values out at the latest when the local
 * store is destroyed.
 */
#include "ui/analysis/PageSettings.h"

#include <QSettings>

namespace vorn {

namespace {

// QSettings can be neither copied nor moved: the returned temporary is built directly in the
// caller's variable, and a named local here would not compile.
QSettings Store() {
    return QSettings(QStringLiteral("vorn"), QStringLiteral("vorn"));
}

// A missing key, a text such as "abc" and a negative number all give no choice, while 0 is a valid
// one. The upper end is not checked here.
std::optional<int> Choice(const QSettings& store, const QString& key) {
    bool ok = false;
    const int index = store.value(key).toInt(&ok);
    return ok && index >= 0 ? std::optional(index) : std::nullopt;
}

} // namespace

PageSettings LoadPageSettings() {
    QSettings store = Store();
    store.beginGroup(QStringLiteral("analysis"));
    PageSettings s;
    s.openFolder = store.value(QStringLiteral("openFolder")).toString();
    s.exportFolder = store.value(QStringLiteral("exportFolder")).toString();
    s.recentFiles =
        store.value(QStringLiteral("recentFiles")).toStringList().mid(0, RecentFileCount);
    s.heatingRate = store.value(QStringLiteral("heatingRate")).toString();
    s.area = store.value(QStringLiteral("area")).toString();
    s.unit = Choice(store, QStringLiteral("unit"));
    s.peakCount = Choice(store, QStringLiteral("peakCount"));
    s.background = Choice(store, QStringLiteral("background"));
    s.kinetics = Choice(store, QStringLiteral("kinetics"));
    s.robust = store.value(QStringLiteral("robust")).toBool();
    s.celsius = store.value(QStringLiteral("celsius")).toBool();
    return s;
}

void SavePageSettings(const PageSettings& s) {
    QSettings store = Store();
    store.beginGroup(QStringLiteral("analysis"));
    store.setValue(QStringLiteral("openFolder"), s.openFolder);
    store.setValue(QStringLiteral("exportFolder"), s.exportFolder);
    store.setValue(QStringLiteral("recentFiles"), s.recentFiles);
    store.setValue(QStringLiteral("heatingRate"), s.heatingRate);
    store.setValue(QStringLiteral("area"), s.area);
    // An empty choice removes its key; otherwise the index of an earlier session would come back
    // at the next load.
    const auto setChoice = [&](const QString& key, std::optional<int> index) {
        if (index) {
            store.setValue(key, *index);
        } else {
            store.remove(key);
        }
    };
    setChoice(QStringLiteral("unit"), s.unit);
    setChoice(QStringLiteral("peakCount"), s.peakCount);
    setChoice(QStringLiteral("background"), s.background);
    setChoice(QStringLiteral("kinetics"), s.kinetics);
    store.setValue(QStringLiteral("robust"), s.robust);
    store.setValue(QStringLiteral("celsius"), s.celsius);
}

// Removing the path first keeps it from appearing twice. With eight files listed, reopening the
// third moves it to the front and keeps all eight; a new one pushes out the last.
QStringList WithRecentFile(QStringList recent, const QString& path) {
    recent.removeAll(path);
    recent.prepend(path);
    return recent.mid(0, RecentFileCount);
}

} // namespace vorn
