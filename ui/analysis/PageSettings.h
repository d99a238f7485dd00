#pragma once

#include "analysis/CurrentUnit.h"
#include "analysis/FitSettings.h"
#include "ui/analysis/CurveRecord.h"
#include "ui/common/FigureOptions.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vorn {

// What the analysis page keeps between starts of the program: where the user opens and exports
// files, the files opened last, the user's β, S and unit, the figure last chosen for an export of
// a chart (group "figure": its unit by name, "mm" or "px", and its numbers), and the record of
// each file opened (CurveRecord: how it is read, its fit's choices, its last fit). Stored with
// QSettings under the program's name (on Linux ~/.config/vorn/vorn.conf), group "analysis", the
// records as JSON (RecordJson). Each choice is kept by its name, that of analysis/SettingNames
// ("counts", "exponential"), "auto" for 自動 as the command line spells it and "standard" for 標準:
// a new entry in one of the page's boxes moves no one's choice.
struct PageSettings {
    QString openFolder;
    QString exportFolder;
    // The most recent first, at most RecentFileCount.
    QStringList recentFiles;
    // The fields' texts; empty keeps the form's.
    QString heatingRate;
    QString area;
    // A choice not stored, or stored under a name this program does not know, keeps the form's.
    analysis::CurrentUnit unit = analysis::DefaultUnit;
    // None before the first export of a picture, or where one of its numbers is unusable.
    std::optional<FigureOptions> figure;
    // The most recent first; a record that cannot be read is left out.
    std::vector<KeptRecord> records;
};

inline constexpr int RecentFileCount = 8;
// The records kept: the settings of as many files, the fits of the most recent RecentFileCount
// (a fit's record takes some ten kilobytes).
inline constexpr int RecordsKept = 200;

PageSettings LoadPageSettings();
void SavePageSettings(const PageSettings& settings);

// `recent` with `path` moved to the front, at most RecentFileCount long.
QStringList WithRecentFile(QStringList recent, const QString& path);

} // namespace vorn
