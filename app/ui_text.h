// Translated texts as Qt strings. UI thread only.
#pragma once
#include <QString>
#include <string>

#include "translation.h"

namespace dorvale {

inline QString Tr(const std::string& key) { return QString::fromStdString(Translate(key)); }
inline std::string ToStd(const QString& text) { return text.toStdString(); }
inline QString FromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace dorvale
