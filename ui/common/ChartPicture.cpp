#include "ui/common/ChartPicture.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <QWidget>

namespace vorn {

namespace {

constexpr double InchesPerMetre = 1 / 0.0254;
constexpr double ScreenDotsPerInch = 96;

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

QByteArray CompactSvg(const QByteArray& svg) {
    // The generator writes each thing it draws in a group of its own that repeats the whole
    // painter state: for a chart of a thousand points, thousands of groups, many of them empty
    // (the pen moved), each dot a circle at the origin of its own translation.
    QString text = QString::fromUtf8(svg);
    static const QRegularExpression group(
        // Possessive, so that a group of a thousand line segments needs no backtracking stack.
        QStringLiteral("<g ([^>]*)\n>\n((?:[^<]++|<(?!/?g[ >]))*+)</g>\n*"));
    static const QRegularExpression font(
        QStringLiteral("\\s*font-(?:family|size|weight|style)=\"[^\"]*\""));
    static const QRegularExpression translation(
        QStringLiteral("\\s*transform=\"matrix\\(1,0,0,1,([-0-9.e]+),([-0-9.e]+)\\)\""));
    static const QRegularExpression circle(
        QStringLiteral("<circle cx=\"([-0-9.e]+)\" cy=\"([-0-9.e]+)\" r=\"([-0-9.e]+)\"/>"));
    QString out;
    out.reserve(text.size() / 4);
    QString openAttributes; // of the group left open for the next with the same state
    qsizetype last = 0;
    const auto closeOpen = [&] {
        if (!openAttributes.isNull()) {
            out += QStringLiteral("</g>\n");
            openAttributes = QString();
        }
    };
    for (const QRegularExpressionMatch& match : group.globalMatch(text)) {
        const QStringView between = QStringView(text).mid(last, match.capturedStart() - last);
        last = match.capturedEnd();
        if (!between.trimmed().isEmpty()) {
            closeOpen();
            out += between;
        }
        QString attributes = match.captured(1);
        QString body = match.captured(2);
        if (body.trimmed().isEmpty()) {
            continue; // a state change that drew nothing
        }
        if (!body.contains(QStringLiteral("<text"))) {
            attributes.remove(font);
        }
        // Dots: the circle moved by the translation, so that dots of one colour share a group.
        const QRegularExpressionMatch moved = translation.match(attributes);
        if (moved.hasMatch()) {
            const QRegularExpressionMatch dot = circle.match(body);
            if (dot.hasMatch() && body.trimmed() == dot.captured(0)) {
                const double x = moved.captured(1).toDouble() + dot.captured(1).toDouble();
                const double y = moved.captured(2).toDouble() + dot.captured(2).toDouble();
                body = QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\"/>\n")
                           .arg(x, 0, 'g', 7)
                           .arg(y, 0, 'g', 7)
                           .arg(dot.captured(3));
                attributes.remove(translation);
            }
        }
        if (attributes != openAttributes) {
            closeOpen();
            out += QStringLiteral("<g ") + attributes + QStringLiteral("\n>\n");
            openAttributes = attributes;
        }
        out += body;
    }
    closeOpen();
    out += QStringView(text).mid(last);
    // One text drawn as runs of one script each (kanji, kana, Latin), each placed by Qt's own
    // metrics: another renderer, with other fonts, leaves gaps or overlaps between them
    // ("測定曲線 の ピーク 分離"). Runs of one state on one line become one text, placed at the
    // first run's start, which every renderer lays out whole.
    static const QRegularExpression runs(
        QStringLiteral("(<text ([^>]*?) x=\"[^\"]*\" y=\"([^\"]*)\"([^>]*)>)([^<]*)</text>\\s*"
                       "<text \\2 x=\"[^\"]*\" y=\"\\3\"\\4>([^<]*)</text>"));
    // Each pass joins pairs; a join always shortens the file.
    for (qsizetype before = -1; out.size() != before;) {
        before = out.size();
        out.replace(runs, QStringLiteral("\\1\\5\\6</text>"));
    }
    return out.toUtf8();
}

QByteArray PngPicture(QWidget& widget, double scale) {
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    const int dotsPerMetre = qRound(ScreenDotsPerInch * scale * InchesPerMetre);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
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
    generator.setResolution(static_cast<int>(ScreenDotsPerInch));
    generator.setViewBox(QRect(QPoint(0, 0), widget.size()));
    generator.setTitle(title);
    {
        QPainter painter(&generator);
        widget.render(&painter);
    }
    return WithFallbackFonts(CompactSvg(bytes));
}

} // namespace vorn
