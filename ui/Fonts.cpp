/*
 * Registers substitutes that Qt turns to when a requested font family is not installed.
 */
#include "ui/Fonts.h"

#include <QFont>
#include <QString>

namespace vorn {

void RegisterFontSubstitutions() {
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("IPAPMincho"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
}

} // namespace vorn
