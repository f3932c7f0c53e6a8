/*
 * Looks the text up in the font's metrics and stops at the first character that cannot be drawn.
 */
#include "font_coverage.h"

#include <QFontMetrics>
#include <QList>

namespace dorvale {

bool FontDrawsText(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    // By code point, so a surrogate pair counts as one character; an empty text passes.
    for (const uint c : text.toUcs4())
        if (!metrics.inFontUcs4(c)) return false;
    return true;
}

}  // namespace dorvale
