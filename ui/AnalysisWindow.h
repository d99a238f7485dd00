#pragma once

#include <QString>
#include <QWidget>

class QCloseEvent;

namespace vorn {

// A top-level window that holds the analysis page while it is out of its tab, to be seen beside
// the calculation page or on a screen of its own. The window has no parent widget: a child window
// would be a transient of the main window, which window managers keep above it and often offer no
// maximise button for. So the main window owns it and closes it when it closes itself.
class AnalysisWindow final : public QWidget {
    Q_OBJECT

public:
    // Roomy enough for the whole table of a fit with several peaks; never more than the screen.
    static constexpr int DefaultWidth = 1280;
    static constexpr int DefaultHeight = 800;

    explicit AnalysisWindow(const QString& applicationTitle);

    // Puts `page` into the window and shows it there.
    void Hold(QWidget& page);
    // The title names the program and the open file, if any.
    void ShowFile(const QString& path);
    // The default size, within the available area of the screen of `near`, centred there.
    void PlaceNear(const QWidget& near);

signals:
    // The user closed the window; its page is to go back.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    const QString applicationTitle_;
};

} // namespace vorn
