/*
 * Loads and saves the page's choices through QSettings, with a figure group and an array of
 * records nested in the group "analysis". Reading is forgiving: a choice that is missing or not
 * understood keeps its default, a figure with one bad number is dropped whole, and a bad record is
 * skipped alone. Saving clears the figure, the records and outdated keys before it writes, so that
 * nothing of an earlier, longer state remains. Groups and arrays must be closed in the order
 * opened, as each key is resolved inside them.
 */
#include "ui/analysis/PageSettings.h"

#include "analysis/SettingNames.h"
#include "ui/analysis/RecordJson.h"

#include <QSettings>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <span>

namespace vorn {

namespace {

using analysis::CurrentUnit;

// Until the choices were kept by name, they were kept by their place in the page's boxes, in
// this order. A configuration written then is read by it, and written back by name at the next
// save.
constexpr CurrentUnit UnitsByPlace[] = {CurrentUnit::Nanoampere, CurrentUnit::Picoampere,
                                        CurrentUnit::Microampere, CurrentUnit::Ampere,
                                        CurrentUnit::Counts};

// The fit's choices were the whole page's before they became each file's: a configuration of
// then loses them at the next save, so that no file takes another's choices unseen.
constexpr const char* PageWideChoices[] = {"peakCount", "background", "kinetics", "robust",
                                           "celsius"};

// The object is built directly in the caller's variable; a QSettings can be neither copied nor
// moved.
QSettings Store() {
    return QSettings(QStringLiteral("vorn"), QStringLiteral("vorn"));
}

// The value stored under `key` as a name, and as a place in a box where it is a whole number.
struct Stored {
    std::string name;
    std::optional<int> place;
};

// A stored "counts" gives a name and no place; a stored "2" gives the name "2" and the place 2.
std::optional<Stored> StoredAt(const QSettings& store, const QString& key) {
    if (!store.contains(key)) {
        return std::nullopt;
    }
    const QString text = store.value(key).toString();
    bool whole = false;
    const int place = text.toInt(&whole);
    return Stored{text.toStdString(), whole ? std::optional(place) : std::nullopt};
}

// Callers spell out Value, since it cannot be deduced from an array passed for the span.
template <typename Value>
std::optional<Value> ByPlace(std::span<const Value> values, std::optional<int> place) {
    if (!place || *place < 0 || *place >= static_cast<int>(values.size())) {
        return std::nullopt;
    }
    return values[static_cast<std::size_t>(*place)];
}

// The name is tried first, the place only when no unit has that name. A place of 1 is then
// Picoampere, while 5 is past the end of the table and gives none.
std::optional<CurrentUnit> UnitStored(const Stored& stored) {
    if (const auto unit = analysis::ValueNamed<CurrentUnit>(stored.name)) {
        return unit;
    }
    return ByPlace<CurrentUnit>(UnitsByPlace, stored.place);
}

// Reads the choice stored under `key` into `value` by `read`; a choice not stored, or not
// understood, leaves `value` as it is.
template <typename Value, typename Read>
void ReadChoice(const QSettings& store, const char* key, Value& value, Read read) {
    if (const std::optional<Stored> stored = StoredAt(store, QString::fromLatin1(key))) {
        if (const auto chosen = read(*stored)) {
            value = *chosen;
        }
    }
}

// These two words are the stored form of the unit; changing one makes ReadFigure refuse the
// figures saved with it.
constexpr const char* Millimetres = "mm";
constexpr const char* Pixels = "px";

std::optional<FigureOptions> ReadFigure(QSettings& store) {
    store.beginGroup(QStringLiteral("figure"));
    bool ok = true;
    // Each call can only turn ok false, so one missing, non-numeric, infinite or non-positive
    // entry refuses the whole figure.
    const auto number = [&store, &ok](const char* key) {
        bool read = false;
        const double value = store.value(QString::fromLatin1(key)).toDouble(&read);
        ok = ok && read && std::isfinite(value) && value > 0;
        return value;
    };
    FigureOptions figure;
    const QString unit = store.value(QStringLiteral("unit")).toString();
    // This assigns ok rather than adding to it, so it has to come before the calls of number,
    // whose findings it would overwrite. Without a stored figure the unit is empty and the result
    // is none.
    ok = unit == QLatin1String(Millimetres) || unit == QLatin1String(Pixels);
    figure.unit = unit == QLatin1String(Millimetres) ? FigureOptions::SizeUnit::Millimetres
                                                     : FigureOptions::SizeUnit::Pixels;
    figure.width = number("width");
    figure.height = number("height");
    figure.dotsPerInch = qRound(number("dotsPerInch"));
    figure.fontPoints = number("fontPoints");
    figure.lineScale = number("lineScale");
    // Reached on every path, as a bad value does not return early: a group left open would put the
    // caller's next keys under "figure".
    store.endGroup();
    // Tested again after rounding, since 0.3 passes as a positive number but rounds to 0.
    return ok && figure.dotsPerInch > 0 ? std::optional(figure) : std::nullopt;
}

void WriteFigure(QSettings& store, const std::optional<FigureOptions>& figure) {
    // Removed before the test, so that saving no figure also erases the one stored earlier.
    store.remove(QStringLiteral("figure"));
    if (!figure) {
        return;
    }
    store.beginGroup(QStringLiteral("figure"));
    store.setValue(QStringLiteral("unit"),
                   QString::fromLatin1(figure->unit == FigureOptions::SizeUnit::Millimetres
                                           ? Millimetres
                                           : Pixels));
    store.setValue(QStringLiteral("width"), figure->width);
    store.setValue(QStringLiteral("height"), figure->height);
    store.setValue(QStringLiteral("dotsPerInch"), figure->dotsPerInch);
    store.setValue(QStringLiteral("fontPoints"), figure->fontPoints);
    store.setValue(QStringLiteral("lineScale"), figure->lineScale);
    store.endGroup();
}

} // namespace

PageSettings LoadPageSettings() {
    QSettings store = Store();
    store.beginGroup(QStringLiteral("analysis"));
    PageSettings s;
    s.openFolder = store.value(QStringLiteral("openFolder")).toString();
    s.exportFolder = store.value(QStringLiteral("exportFolder")).toString();
    // Cut here too, as the stored list may be longer than the program now keeps.
    s.recentFiles =
        store.value(QStringLiteral("recentFiles")).toStringList().mid(0, RecentFileCount);
    s.heatingRate = store.value(QStringLiteral("heatingRate")).toString();
    s.area = store.value(QStringLiteral("area")).toString();
    ReadChoice(store, "unit", s.unit, UnitStored);
    s.figure = ReadFigure(store);
    const int records = store.beginReadArray(QStringLiteral("curves"));
    for (int i = 0; i < records; ++i) {
        store.setArrayIndex(i);
        KeptRecord kept;
        kept.paths = store.value(QStringLiteral("paths")).toStringList();
        const QByteArray json = store.value(QStringLiteral("record")).toByteArray();
        // Both the parser and RecordFromJson may throw; the catch stands inside the loop, so one
        // bad entry costs only its own record.
        try {
            kept.record = RecordFromJson(nlohmann::json::parse(json.toStdString()));
        } catch (const std::exception&) {
            continue; // written by another version, or damaged: the defaults for its files
        }
        // A record without a path could not be matched to a file.
        if (!kept.paths.isEmpty()) {
            s.records.push_back(std::move(kept));
        }
    }
    store.endArray();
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
    store.setValue(QStringLiteral("unit"), QString::fromLatin1(analysis::NameOf(s.unit)));
    WriteFigure(store, s.figure);
    for (const char* key : PageWideChoices) {
        store.remove(QString::fromLatin1(key));
    }
    // Without this, entries beyond the new length would stay in the store: after a save of 200
    // records, a save of 3 would leave the other 197 there unread.
    store.remove(QStringLiteral("curves"));
    store.beginWriteArray(QStringLiteral("curves"));
    // The cut falls on the end of the list, so the records must come with the most recent first.
    const int kept = std::min(static_cast<int>(s.records.size()), RecordsKept);
    for (int i = 0; i < kept; ++i) {
        const KeptRecord& record = s.records[static_cast<std::size_t>(i)];
        store.setArrayIndex(i);
        store.setValue(QStringLiteral("paths"), record.paths);
        // The flag is true for places 0 to 7 and false from 8 on, which keeps the stored fits to
        // the most recent files.
        store.setValue(
            QStringLiteral("record"),
            QByteArray::fromStdString(RecordToJson(record.record, i < RecentFileCount).dump()));
    }
    store.endArray();
}

QStringList WithRecentFile(QStringList recent, const QString& path) {
    // Taken out before it is put in front, so a path stands in the list once. Reopening a listed
    // file drops no other; a new one pushes the last out of a full list. Paths are compared as
    // text, so two spellings of one file are two entries.
    recent.removeAll(path);
    recent.prepend(path);
    return recent.mid(0, RecentFileCount);
}

} // namespace vorn
