#pragma once

#include <QObject>

class QWidget;

namespace vorn {

// Keeps the user's input (mouse buttons, wheel, keys, drops) away from one window while it exists,
// as a modal dialog would, but lets every other event through: the window still repaints, and a
// request to close it still reaches it. A long Run opens its progress display with one of these
// instead of modality, because a modal display would swallow the window manager's close.
class InputBlocker final : public QObject {
public:
    explicit InputBlocker(QWidget& window);
    ~InputBlocker() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
};

} // namespace vorn
