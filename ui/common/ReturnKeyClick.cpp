/*
 * Filters the given buttons' events, turning Return and Enter presses into clicks and passing
 * everything else on.
 */
#include "ui/common/ReturnKeyClick.h"

#include <QKeyEvent>
#include <QPushButton>

namespace vorn {

ReturnKeyClick::ReturnKeyClick(std::initializer_list<QPushButton*> buttons, QObject* parent)
    : QObject(parent) {
    for (QPushButton* button : buttons) {
        button->installEventFilter(this);
    }
}

bool ReturnKeyClick::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) {
        return false;
    }
    // The cast holds because the constructor installs this filter on push buttons only.
    static_cast<QPushButton*>(watched)->click();
    // True ends the key's handling here.
    return true;
}

} // namespace vorn
