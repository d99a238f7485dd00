#include "ui/GrowingClientArea.h"

#include <QEvent>
#include <QScrollArea>

namespace vorn {

GrowingClientArea::GrowingClientArea(QScrollArea& scrollArea, QWidget& grower, QSize least)
    : QObject(&scrollArea), scrollArea_(scrollArea), grower_(grower), least_(least),
      margin_(least - grower.size()) {
    scrollArea_.setWidgetResizable(false);
    scrollArea_.viewport()->installEventFilter(this);
    Fit();
}

bool GrowingClientArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scrollArea_.viewport() && event->type() == QEvent::Resize) {
        Fit();
    }
    return QObject::eventFilter(watched, event);
}

// A scroll bar that comes or goes changes the viewport again, and this runs once more: with the
// client area at its least in the direction that scrolls, the other direction settles at once.
void GrowingClientArea::Fit() {
    const QSize room = scrollArea_.viewport()->size().expandedTo(least_);
    scrollArea_.widget()->resize(room);
    grower_.resize(room - margin_);
}

} // namespace vorn
