#include "ui/AnalysisWindow.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace vorn {

namespace {

// Room for a window manager's frame: borders and a caption.
const QSize FrameAllowance(16, 40);

} // namespace

AnalysisWindow::AnalysisWindow(const QString& applicationTitle)
    : QWidget(nullptr, Qt::Window), applicationTitle_(applicationTitle) {
    setObjectName(QStringLiteral("AnalysisWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ShowFile(QString());
}

void AnalysisWindow::Hold(QWidget& page) {
    layout()->addWidget(&page);
    page.show();
}

void AnalysisWindow::ShowFile(const QString& path) {
    const QString title = applicationTitle_ + QStringLiteral(" 解析");
    setWindowTitle(path.isEmpty() ? title
                                  : QFileInfo(path).fileName() + QStringLiteral(" - ") + title);
}

void AnalysisWindow::PlaceNear(const QWidget& near) {
    const QScreen* screen = near.screen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
    QSize size(DefaultWidth, DefaultHeight);
    if (available.isValid()) {
        // The size is the client area's; the frame the window manager adds is not known before
        // the window is up, so leave room for a common one.
        size = size.boundedTo(available.size() - FrameAllowance);
    }
    // The page's settings and a useful chart and table need at least this much.
    size = size.expandedTo(minimumSizeHint());
    resize(size);
    if (available.isValid()) {
        const QSize outer = size + FrameAllowance;
        move(available.left() + std::max(0, (available.width() - outer.width()) / 2),
             available.top() + std::max(0, (available.height() - outer.height()) / 2));
    }
}

void AnalysisWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit Closed();
}

} // namespace vorn
