/*
 * Keeps the captions of an otherwise empty table and tells the views about a change in the
 * lightest way that fits: new header text while the column count stays, a reset when it differs.
 */
#include "header_model.h"

namespace dorvale {

void THeaderModel::SetCaptions(const QStringList& captions) {
    if (captions.size() == FCaptions.size()) {
        FCaptions = captions;
        // Without captions the last section would be -1, so nothing is emitted.
        if (!FCaptions.isEmpty()) emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(FCaptions.size()) - 1);
        return;
    }
    beginResetModel();
    FCaptions = captions;
    endResetModel();
}

int THeaderModel::columnCount(const QModelIndex& parent) const {
    // A flat table: only the invalid root index has columns.
    return parent.isValid() ? 0 : static_cast<int>(FCaptions.size());
}

QVariant THeaderModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= FCaptions.size())
        return {};
    return FCaptions[section];
}

}  // namespace dorvale
