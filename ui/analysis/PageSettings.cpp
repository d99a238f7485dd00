#include "ui/analysis/PageSettings.h"

#include "analysis/SettingNames.h"

#include <QSettings>

#include <optional>
#include <span>

namespace vorn {

namespace {

using analysis::Background;
using analysis::CurrentUnit;
using analysis::Kinetics;

// The names of the page's own choices, which the command line spells the same way where it has
// them.
constexpr const char* Automatic = "auto";
constexpr const char* Standard = "standard";

// Until the choices were kept by name, they were kept by their place in the page's boxes, in
// these orders. A configuration written then is read by them, and written back by name at the
// next save.
constexpr CurrentUnit UnitsByPlace[] = {CurrentUnit::Nanoampere, CurrentUnit::Picoampere,
                                        CurrentUnit::Microampere, CurrentUnit::Ampere,
                                        CurrentUnit::Counts};
constexpr std::optional<Background> BackgroundsByPlace[] = {
    std::nullopt, Background::None, Background::Constant, Background::Linear,
    Background::Exponential};
constexpr KineticsSetting KineticsByPlace[] = {
    KineticsSetting{KineticsSetting::Mode::Given, Kinetics::FirstOrder},
    KineticsSetting{KineticsSetting::Mode::Given, Kinetics::GeneralOrder},
    KineticsSetting{KineticsSetting::Mode::Given, Kinetics::MixedOrder},
    KineticsSetting{KineticsSetting::Mode::Given, Kinetics::OneTrapOneCentre},
    KineticsSetting{KineticsSetting::Mode::Given, Kinetics::GaussianEnergies},
    KineticsSetting{KineticsSetting::Mode::Given, Kinetics::ExponentialEnergies},
    KineticsSetting{KineticsSetting::Mode::Automatic},
    KineticsSetting{KineticsSetting::Mode::Standard},
};

QSettings Store() {
    return QSettings(QStringLiteral("vorn"), QStringLiteral("vorn"));
}

// The value stored under `key` as a name, and as a place in a box where it is a whole number.
struct Stored {
    std::string name;
    std::optional<int> place;
};

std::optional<Stored> StoredAt(const QSettings& store, const QString& key) {
    if (!store.contains(key)) {
        return std::nullopt;
    }
    const QString text = store.value(key).toString();
    bool whole = false;
    const int place = text.toInt(&whole);
    return Stored{text.toStdString(), whole ? std::optional(place) : std::nullopt};
}

template <typename Value>
std::optional<Value> ByPlace(std::span<const Value> values, std::optional<int> place) {
    if (!place || *place < 0 || *place >= static_cast<int>(values.size())) {
        return std::nullopt;
    }
    return values[static_cast<std::size_t>(*place)];
}

std::optional<CurrentUnit> UnitStored(const Stored& stored) {
    if (const auto unit = analysis::ValueNamed<CurrentUnit>(stored.name)) {
        return unit;
    }
    return ByPlace<CurrentUnit>(UnitsByPlace, stored.place);
}

// The place of the peak-count box was the count itself, 0 for 自動: the number stored reads the
// same either way.
std::optional<std::optional<int>> PeakCountStored(const Stored& stored) {
    if (stored.name == Automatic || stored.place == 0) {
        return std::optional<int>();
    }
    if (stored.place && *stored.place >= 1 && *stored.place <= analysis::MaxPeakCount) {
        return stored.place;
    }
    return std::nullopt;
}

std::optional<std::optional<Background>> BackgroundStored(const Stored& stored) {
    if (stored.name == Automatic) {
        return std::optional<Background>();
    }
    if (const auto background = analysis::ValueNamed<Background>(stored.name)) {
        return background;
    }
    return ByPlace<std::optional<Background>>(BackgroundsByPlace, stored.place);
}

std::optional<KineticsSetting> KineticsStored(const Stored& stored) {
    if (stored.name == Automatic) {
        return KineticsSetting::Automatic();
    }
    if (stored.name == Standard) {
        return KineticsSetting::Standard();
    }
    if (const auto kinetics = analysis::ValueNamed<Kinetics>(stored.name)) {
        return KineticsSetting::Given(*kinetics);
    }
    return ByPlace<KineticsSetting>(KineticsByPlace, stored.place);
}

QString PeakCountName(std::optional<int> count) {
    return count ? QString::number(*count) : QString::fromLatin1(Automatic);
}

QString BackgroundName(std::optional<Background> background) {
    return QString::fromLatin1(background ? analysis::NameOf(*background) : Automatic);
}

QString KineticsName(const KineticsSetting& kinetics) {
    switch (kinetics.mode) {
    case KineticsSetting::Mode::Automatic:
        return QString::fromLatin1(Automatic);
    case KineticsSetting::Mode::Standard:
        return QString::fromLatin1(Standard);
    case KineticsSetting::Mode::Given:
        break;
    }
    return QString::fromLatin1(analysis::NameOf(kinetics.kinetics));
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
    ReadChoice(store, "unit", s.unit, UnitStored);
    ReadChoice(store, "peakCount", s.fit.peakCount, PeakCountStored);
    ReadChoice(store, "background", s.fit.background, BackgroundStored);
    ReadChoice(store, "kinetics", s.fit.kinetics, KineticsStored);
    s.fit.robust = store.value(QStringLiteral("robust")).toBool();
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
    store.setValue(QStringLiteral("unit"), QString::fromLatin1(analysis::NameOf(s.unit)));
    store.setValue(QStringLiteral("peakCount"), PeakCountName(s.fit.peakCount));
    store.setValue(QStringLiteral("background"), BackgroundName(s.fit.background));
    store.setValue(QStringLiteral("kinetics"), KineticsName(s.fit.kinetics));
    store.setValue(QStringLiteral("robust"), s.fit.robust);
    store.setValue(QStringLiteral("celsius"), s.celsius);
}

QStringList WithRecentFile(QStringList recent, const QString& path) {
    recent.removeAll(path);
    recent.prepend(path);
    return recent.mid(0, RecentFileCount);
}

} // namespace vorn
