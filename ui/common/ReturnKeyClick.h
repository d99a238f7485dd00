#pragma once

#include <QObject>

#include <initializer_list>

class QPushButton;

namespace vorn {

// Return and keypad Enter on a focused push button click it, as on the system the form was
// designed for, where a focused button is activated by Return as well as by the space bar.
// QPushButton does that only for "auto-default" buttons, and those become the window's default
// button while they have the focus; here no button is ever a default button, and Return in an
// edit field runs nothing.
class ReturnKeyClick final : public QObject {
public:
    ReturnKeyClick(std::initializer_list<QPushButton*> buttons, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vorn
