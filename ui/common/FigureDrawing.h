#pragma once

#include "ui/common/FigureOptions.h"
#include "ui/common/ZoomableChart.h"

#include <QWidget>

#include <vector>

namespace vorn {

// Runs `draw` (a picture of `widget` for a file) with the widget laid out as the figure's options
// ask: at their size, its charts' texts and lines as large as asked; then puts it back as it was.
// The charts are `widget` itself or charts inside it.
template <typename Draw>
auto DrawAsFigure(QWidget& widget, const std::vector<ZoomableChart*>& charts,
                  const FigureOptions& options, Draw draw) {
    const QSize shown = widget.size();
    std::vector<double> texts;
    for (ZoomableChart* chart : charts) {
        texts.push_back(chart->TextPixels());
    }
    widget.resize(LayoutSize(options));
    for (ZoomableChart* chart : charts) {
        chart->SetTextPixels(FontPixels(options));
        chart->ScaleLines(options.lineScale);
    }
    auto picture = draw();
    widget.resize(shown);
    for (std::size_t i = 0; i < charts.size(); ++i) {
        charts[i]->ScaleLines(1 / options.lineScale);
        charts[i]->SetTextPixels(texts[i]);
    }
    return picture;
}

} // namespace vorn
