#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vorn {

// What the analysis page keeps between starts of the program: where the user opens and exports
// files, the files opened last, and the settings of the last session. Stored with QSettings under
// the program's name (on Linux ~/.config/vorn/vorn.conf), group "analysis".
struct PageSettings {
    QString openFolder;
    QString exportFolder;
    // The most recent first, at most RecentFileCount.
    QStringList recentFiles;
    QString heatingRate;
    QString area;
    // The choices of the page's boxes by their place; none keeps the form's default.
    std::optional<int> unit;
    std::optional<int> peakCount;
    std::optional<int> background;
    std::optional<int> kinetics;
    bool robust = false;
    bool celsius = false;
};

inline constexpr int RecentFileCount = 8;

PageSettings LoadPageSettings();
void SavePageSettings(const PageSettings& settings);

// `recent` with `path` moved to the front, at most RecentFileCount long.
QStringList WithRecentFile(QStringList recent, const QString& path);

} // namespace vorn
