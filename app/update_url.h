// Addresses the update check may use: http or https with a host. The update endpoint and the
// page "View Update" opens both pass here, so neither can name a local file or a program.
#pragma once
#include <QString>
#include <QUrl>
#include <optional>

namespace dorvale {

std::optional<QUrl> WebUrl(const QString& text);

}  // namespace dorvale
