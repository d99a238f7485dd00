/*
 * Completes a chosen path with an extension, ignoring periods in its folder names.
 */
#include "ui/common/FileNames.h"

#include <QFileInfo>

namespace vorn {

QString WithDefaultExtension(const QString& path, const QString& extension) {
    if (QFileInfo(path).fileName().contains(QLatin1Char('.'))) {
        return path;
    }
    return path + extension;
}

} // namespace vorn
