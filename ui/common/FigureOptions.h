#pragma once

#include <QSize>

namespace vorn {

// How a chart is drawn into a file for a paper or a slide: its size (in millimetres at a
// resolution, or in pixels), the resolution of a PNG, the size of its texts and the width of its
// lines. The chart is laid out anew at the size, as a window of that size would show it, so that
// its ticks and labels fit the figure rather than being a scaled copy of the screen.
struct FigureOptions {
    enum class SizeUnit { Millimetres, Pixels };
    SizeUnit unit = SizeUnit::Pixels;
    // In the unit: mm, or the PNG's pixels.
    double width = 0;
    double height = 0;
    // Of a PNG; an SVG is of lines and texts, its size declared in mm at this resolution.
    int dotsPerInch = 192;
    // The axes' and the legend's texts; the title one point larger.
    double fontPoints = 9;
    // The lines' widths, as multiples of those on the screen.
    double lineScale = 1;
    bool operator==(const FigureOptions&) const = default;
};

// The screen's resolution the charts are laid out at: a pixel of the window is 1/96 inch.
inline constexpr double LayoutDotsPerInch = 96;

// The size the chart is laid out at, in the window's pixels, and how many of the file's pixels
// each of them takes.
QSize LayoutSize(const FigureOptions& options);
double PixelScale(const FigureOptions& options);
// The font size in the window's pixels.
double FontPixels(const FigureOptions& options);

// The figure of the chart as it is on the screen: its size, at twice the screen's resolution.
FigureOptions ScreenFigure(QSize widgetSize);

} // namespace vorn
