#pragma once

#include <QString>

namespace vorn {

// A save dialog's default extension (".txt"), added when the chosen file name has none: a name
// without a period.
QString WithDefaultExtension(const QString& path, const QString& extension);

} // namespace vorn
