/*
 * Looks up texts through the context's optional callbacks; with no plural callback, TrPlural picks
 * the form itself (0 takes the plural) and goes through Tr.
 */
#include "format_context.h"

namespace dorvale {

QString Tr(const TFormatContext& ctx, const char* key) {
    const QString k = QString::fromUtf8(key);
    return ctx.Translate ? ctx.Translate(k) : k;
}

QString TrPlural(const TFormatContext& ctx, const char* singular, const char* plural, int64_t n) {
    if (ctx.TranslatePlural)
        return ctx.TranslatePlural(QString::fromUtf8(singular), QString::fromUtf8(plural), n);
    return Tr(ctx, n == 1 ? singular : plural);
}

}  // namespace dorvale
