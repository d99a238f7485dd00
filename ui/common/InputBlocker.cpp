/*
 * Swallows user input aimed at one window by filtering the events of the whole application. The
 * constructor installs the filter and the destructor removes it, so the block lasts as long as the
 * object. An event is tested first by type, then by the window its receiver belongs to.
 */
#include "ui/common/InputBlocker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace vorn {

namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

InputBlocker::InputBlocker(QWidget& window) : window_(window) {
    QCoreApplication::instance()->installEventFilter(this);
}

InputBlocker::~InputBlocker() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event) {
    // The widget test also makes the cast below valid; input passing through a QWindow is stopped
    // later, at the widget.
    if (!IsUserInput(event->type()) || !watched->isWidgetType()) {
        return false;
    }
    // The window's own widgets only: the progress display is a window of its own.
    return static_cast<QWidget*>(watched)->window() == &window_;
}

} // namespace vorn
