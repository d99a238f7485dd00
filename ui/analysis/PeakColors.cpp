/*
 * Gives each peak its colour from a fixed table, and an icon painted in that same colour.
 */
#include "ui/analysis/PeakColors.h"

#include <QPainter>
#include <QPixmap>

#include <array>

namespace vorn {

QColor PeakColor(int k) {
    static const std::array<QColor, 13> colors = {
        QColor(0, 0, 255),   QColor(200, 0, 200),  QColor(230, 120, 0), QColor(110, 0, 180),
        QColor(140, 70, 0),  QColor(0, 0, 128),    QColor(180, 0, 90),  QColor(110, 110, 0),
        QColor(0, 100, 120), QColor(150, 80, 255), QColor(128, 0, 0),   QColor(200, 90, 50),
        QColor(70, 70, 120),
    };
    const int size = static_cast<int>(colors.size());
    // % keeps the sign of k, so size is added before the second reduction: 13 gives 0 and -1 gives
    // 12.
    return colors[static_cast<std::size_t>(((k % size) + size) % size)];
}

QIcon PeakSwatch(int k, int size) {
    QPixmap square(size, size);
    square.fill(PeakColor(k));
    QPainter painter(&square);
    painter.setPen(PeakColor(k).darker(160));
    // A one-pixel outline extends one pixel past the given width and height.
    painter.drawRect(0, 0, size - 1, size - 1);
    return QIcon(square);
}

} // namespace vorn
