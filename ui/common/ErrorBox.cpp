#include "ui/common/ErrorBox.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace vorn {

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // The last byte of a UTF-8 multibyte character is 80 hexadecimal or above, so one byte
    // comparison covers single-byte and multibyte endings alike.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > 0x2E) {
        text += '.';
    }
    return text;
}

QString ErrorBoxDisplayText(std::string_view text) {
    constexpr qsizetype LongestShown = 1000;
    constexpr qsizetype KeptAtEachEnd = 100;
    const QString whole = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (whole.size() <= LongestShown) {
        return whole;
    }
    // Counted in characters, not UTF-16 units, so that no surrogate pair is cut in two.
    const QList<uint> characters = whole.toUcs4();
    if (characters.size() <= LongestShown) {
        return whole;
    }
    const auto part = [&](qsizetype from) {
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData() + from),
                                 KeptAtEachEnd);
    };
    return part(0) + QChar(0x2026) + part(characters.size() - KeptAtEachEnd);
}

QString ApplicationTitle(const QString& executableFileName) {
    const QString name = executableFileName.section(QLatin1Char('.'), 0, 0);
    if (name.isEmpty()) {
        return name;
    }
    // The first letter keeps its case; only the ones after it are lowered.
    const qsizetype firstLength = name.front().isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.first(firstLength) + name.sliced(firstLength).toLower();
}

QString ExecutableFileName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

} // namespace vorn
