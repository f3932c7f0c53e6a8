// Whether a text can be drawn: every character has a glyph in the font or in one of the
// fonts the system falls back to. UI thread.
#pragma once
#include <QFont>
#include <QString>

namespace dorvale {

bool FontDrawsText(const QFont& font, const QString& text);

}  // namespace dorvale
