// Sizes, counts and percentages.
#include "value_format.h"

namespace dorvale {

namespace {

QString WithUnit(double value, int decimals, const QString& unit, const QLocale& locale) {
    return locale.toString(value, 'f', decimals) + QLatin1Char(' ') + unit;
}

QLocale WithoutGroups(QLocale locale) {
    // Works on a by-value copy, so the caller's locale keeps its separators; the OR preserves its
    // other number options.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

}  // namespace

QString SignedSizeText(int64_t change, const TFormatContext& ctx) {
    // Negates in unsigned arithmetic because the lowest int64_t has no positive counterpart; it
    // correctly yields 2^63.
    const uint64_t magnitude = change < 0 ? uint64_t{0} - static_cast<uint64_t>(change) : static_cast<uint64_t>(change);
    return QLatin1Char(change < 0 ? '-' : '+') + FormatSize(magnitude, ctx);
}

QString FormatSize(uint64_t size, const TFormatContext& ctx) {
    const bool dynamic = ctx.Unit == TDisplayUnit::Dynamic;
    const double value = static_cast<double>(size);
    const QLocale& l = ctx.Locale;
    // Dynamic tests run from the largest unit down, so the first match wins: 1536 fails GB and MB
    // and becomes "1.5 KB". A fixed unit ignores the size, so zero still gets a unit there.
    if ((size >= kGB && dynamic) || ctx.Unit == TDisplayUnit::GB)
        return WithUnit(value / static_cast<double>(kGB), 1, Tr(ctx, "GB"), l);
    if ((size >= kMB && dynamic) || ctx.Unit == TDisplayUnit::MB)
        return WithUnit(value / static_cast<double>(kMB), 1, Tr(ctx, "MB"), l);
    if ((size >= kKB && dynamic) || ctx.Unit == TDisplayUnit::KB)
        return WithUnit(value / static_cast<double>(kKB), 1, Tr(ctx, "KB"), l);
    if (size == 0) return QStringLiteral("0");
    // Below 1024 a dynamic size is a whole number, hence no decimals.
    if (dynamic) return WithUnit(value, 0, Tr(ctx, "字节"), l);
    return l.toString(value, 'f', 0);
}

QString CountText(int64_t count, const QLocale& locale) {
    return locale.toString(static_cast<qlonglong>(count));
}

QString PercentText(double percent, const QLocale& locale) {
    // Expects a value already scaled to 100: 0.375 would show as "0.4 %".
    return WithoutGroups(locale).toString(percent, 'f', 1) + QStringLiteral(" %");
}

QString UsagePercentText(double percent, const QLocale& locale) {
    return WithoutGroups(locale).toString(percent, 'f', 2) + QLatin1Char('%');
}

}  // namespace dorvale
