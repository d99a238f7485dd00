/*
 * Turns a figure's options into the window pixels a chart is laid out in, at 96 to the inch, and
 * builds the options that match a widget on the screen.
 */
#include "ui/common/FigureOptions.h"

#include <QtMath>

#include <algorithm>

namespace vorn {

namespace {

constexpr double MillimetresPerInch = 25.4;
constexpr double PointsPerInch = 72;
// A chart smaller than this has no room for its axes.
constexpr int SmallestLayout = 120;

} // namespace

double PixelScale(const FigureOptions& options) {
    return options.dotsPerInch / LayoutDotsPerInch;
}

// 1600 pixels at 192 dpi have a scale of 2 and give 800; 25.4 mm give 96, raised to 120.
QSize LayoutSize(const FigureOptions& options) {
    const double perUnit = options.unit == FigureOptions::SizeUnit::Millimetres
                               ? LayoutDotsPerInch / MillimetresPerInch
                               : 1 / PixelScale(options);
    return QSize(std::max(SmallestLayout, qRound(options.width * perUnit)),
                 std::max(SmallestLayout, qRound(options.height * perUnit)));
}

// 9 points give 12 pixels, whatever the file's resolution.
double FontPixels(const FigureOptions& options) {
    return options.fontPoints * LayoutDotsPerInch / PointsPerInch;
}

FigureOptions ScreenFigure(QSize widgetSize) {
    FigureOptions options;
    options.unit = FigureOptions::SizeUnit::Pixels;
    options.dotsPerInch = 2 * static_cast<int>(LayoutDotsPerInch);
    // Doubled like the resolution, so LayoutSize returns the widget's own size, if no side is
    // under 120.
    options.width = 2.0 * widgetSize.width();
    options.height = 2.0 * widgetSize.height();
    return options;
}

} // namespace vorn
