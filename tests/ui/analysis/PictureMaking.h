#pragma once

// What the programs that make the documentation's pictures with the window itself share: the
// window's size, finding its widgets by name, choosing in a box as a user does, and letting the
// window lay itself out and paint.

#include <QComboBox>
#include <QEventLoop>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

namespace vorn::pictures {

// The analysis window at the size it opens with on a common screen.
inline const QSize WindowSize(1280, 800);

template <typename Widget> Widget* Child(const QObject& root, const char* name) {
    return root.findChild<Widget*>(QLatin1String(name));
}

inline void Choose(QComboBox* box, const QString& text) {
    const int index = box->findText(text);
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Lets the window lay itself out and paint, as it would before a user looks at it.
inline void Settle() {
    for (int i = 0; i < 5; ++i) {
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace vorn::pictures
