/*
 * Gives a curve its colour from a fixed palette and draws the round icon in that same colour.
 */
#include "ui/analysis/CurveColors.h"

#include <QPainter>
#include <QPixmap>

#include <array>

namespace vorn {

// The double remainder keeps the index within the palette for negative numbers too: 12 gives 2,
// and -1 gives 9.
QColor CurveColor(int i) {
    static const std::array<QColor, 10> colors = {
        QColor(200, 0, 0),   QColor(0, 120, 0),   QColor(0, 110, 125), QColor(210, 105, 0),
        QColor(120, 70, 20), QColor(150, 0, 170), QColor(215, 0, 120), QColor(80, 80, 80),
        QColor(110, 110, 0), QColor(0, 80, 200),
    };
    const int size = static_cast<int>(colors.size());
    return colors[static_cast<std::size_t>(((i % size) + size) % size)];
}

// The half-pixel inset keeps the one-pixel outline inside the pixmap: at size 16 the circle runs
// from 0.5 to 15.5.
QIcon CurveSwatch(int i, int size) {
    QPixmap square(size, size);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(CurveColor(i).darker(160));
    painter.setBrush(CurveColor(i));
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
    return QIcon(square);
}

} // namespace vorn
