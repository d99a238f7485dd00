#pragma once

#include <QObject>
#include <QSize>

class QScrollArea;
class QWidget;

namespace vorn {

// A form drawn to one size in a scroll area: the client area never gets smaller than the size it
// was drawn for (`least`), so that a smaller window scrolls it, and a larger window gives the room
// to one widget (the page control), which keeps its margins to the right and bottom edges. The
// other widgets of the client area keep their places and sizes. No layout does this: a layout
// would ask the pages for their least size and width-dependent height, and the client area
// would follow what the pages hold rather than what the form was drawn as.
class GrowingClientArea final : public QObject {
public:
    GrowingClientArea(QScrollArea& scrollArea, QWidget& grower, QSize least);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fit();

    QScrollArea& scrollArea_;
    QWidget& grower_;
    QSize least_;
    QSize margin_;
};

} // namespace vorn
