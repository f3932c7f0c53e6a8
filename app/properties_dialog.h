// The program's own properties dialog of an item, where no file manager shows properties:
// path, type, size, size on disk, modified, owner and permissions, read from the file system
// by the item's exact bytes (a link is described, not followed). UI thread; modal.
#pragma once
#include <QString>
#include <string>
#include <vector>

#include "format_context.h"

class QWidget;

namespace dorvale {

struct TPropertyRow {
    QString Key;  // translation key of the caption
    QString Value;
};

// The rows of the dialog; only the path when the item cannot be stated.
std::vector<TPropertyRow> ItemProperties(const std::string& bytes, const TFormatContext& format);

void ShowPropertiesDialog(QWidget* owner, const std::string& bytes, const TFormatContext& format);

}  // namespace dorvale
