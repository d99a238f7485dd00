#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

namespace vorn {

// A widget as it is drawn on the screen, as the bytes of a PNG file at `scale` times the screen's
// size, twice by default (a picture as sharp as on a high-density screen, for documents and
// slides), declaring the resolution that makes its size the widget's at 96 dpi.
QByteArray PngPicture(QWidget& widget, double scale = 2);

// The same as an SVG file, lines and texts as vectors, titled `title`, compacted (CompactSvg),
// its size declared as the widget's at 96 dpi (a window's pixel is 1/96 inch). Each font family
// is followed by fonts that stand in for it and a generic family, for renderers without it.
QByteArray SvgPicture(QWidget& widget, const QString& title);

// The same drawing with fewer groups: the empty ones left out, the font of a group that draws
// no text dropped, a dot drawn at its place instead of in a translation of its own, and
// neighbours of the same painter state joined into one group.
QByteArray CompactSvg(const QByteArray& svg);

} // namespace vorn
