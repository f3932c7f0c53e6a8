// What every formatting routine needs to know: locale, display unit and the translation lookup.
// Plain values, owned by the window and passed in; nothing here is global. UI thread only.
#pragma once
#include <QLocale>
#include <QString>
#include <cstdint>
#include <functional>

namespace dorvale {

// Menu order of the five display-unit actions.
enum class TDisplayUnit { Dynamic, Bytes, KB, MB, GB };

// A text for a key, or the key itself when there is none.
using TTranslate = std::function<QString(const QString& key)>;
// Plural-aware lookup: `singular` when n == 1, else `plural`, as the catalog has them.
using TTranslatePlural = std::function<QString(const QString& singular, const QString& plural, int64_t n)>;

struct TFormatContext {
    QLocale Locale = QLocale::system();
    TDisplayUnit Unit = TDisplayUnit::Dynamic;
    TTranslate Translate;              // empty: every key stands for itself
    TTranslatePlural TranslatePlural;  // empty: falls back to Translate
};

QString Tr(const TFormatContext& ctx, const char* key);
QString TrPlural(const TFormatContext& ctx, const char* singular, const char* plural, int64_t n);

}  // namespace dorvale
