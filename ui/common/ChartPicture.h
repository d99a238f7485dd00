#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

namespace vorn {

// A widget as it is drawn on the screen, as the bytes of a PNG file at twice the screen's size
// (a picture as sharp as on a high-density screen, for documents and slides).
QByteArray PngPicture(QWidget& widget);

// The same as an SVG file, lines and texts as vectors, titled `title`. Each font family is
// followed by fonts that stand in for it and a generic family, for renderers without it.
QByteArray SvgPicture(QWidget& widget, const QString& title);

} // namespace vorn
