#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

namespace vorn {

// A widget as it is drawn on the screen, as the bytes of a PNG file at twice the screen's size
// (a picture as sharp as on a high-density screen, for documents and slides).
QByteArray PngPicture(QWidget& widget);

// The same as an SVG file, lines and texts as vectors, titled `title`, compacted (CompactSvg).
// Each font family is followed by fonts that stand in for it and a generic family, for
// renderers without it.
QByteArray SvgPicture(QWidget& widget, const QString& title);

// The same drawing with fewer groups: the empty ones left out, the font of a group that draws
// no text dropped, a dot drawn at its place instead of in a translation of its own, and
// neighbours of the same painter state joined into one group.
QByteArray CompactSvg(const QByteArray& svg);

} // namespace vorn
