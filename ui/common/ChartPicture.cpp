#include "ui/common/ChartPicture.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <QWidget>

namespace vorn {

namespace {

constexpr qreal PngScale = 2;

// The chart's fonts carry the names of the Windows fonts the form was laid out with, which this
// system maps to its own (RegisterFontSubstitutions); a file read elsewhere names them as they
// are. Each family gets the fonts that stand in for it and a generic family after it, so that
// any renderer finds a Japanese font of the same kind: mincho for 明朝, gothic for the rest.
QByteArray WithFallbackFonts(const QByteArray& svg) {
    static const QRegularExpression family(QStringLiteral("font-family=\"([^\"]*)\""));
    QString text = QString::fromUtf8(svg);
    QString out;
    qsizetype last = 0;
    for (const QRegularExpressionMatch& match : family.globalMatch(text)) {
        const QString name = match.captured(1);
        const QString fallback =
            name.contains(QStringLiteral("明朝"))
                ? QStringLiteral("IPAPMincho, IPAMincho, &apos;Noto Serif CJK JP&apos;, serif")
                : QStringLiteral("IPAPGothic, IPAGothic, &apos;Noto Sans CJK JP&apos;, sans-serif");
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += QStringLiteral("font-family=\"%1, %2\"").arg(name, fallback);
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out.toUtf8();
}

} // namespace

QByteArray PngPicture(QWidget& widget) {
    QImage image(widget.size() * PngScale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(PngScale);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        widget.render(&painter);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray SvgPicture(QWidget& widget, const QString& title) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(widget.size());
    generator.setViewBox(QRect(QPoint(0, 0), widget.size()));
    generator.setTitle(title);
    {
        QPainter painter(&generator);
        widget.render(&painter);
    }
    return WithFallbackFonts(bytes);
}

} // namespace vorn
