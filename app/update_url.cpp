/*
 * Trims the text, parses it strictly and then tests host and scheme, giving nullopt at the first
 * failure.
 */
#include "update_url.h"

namespace dorvale {

std::optional<QUrl> WebUrl(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) return std::nullopt;
    return url;
}

}  // namespace dorvale
