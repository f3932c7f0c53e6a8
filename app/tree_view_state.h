// The folder tree model's view of a QTreeView. UI thread only.
#pragma once
#include <QTreeView>

#include "folder_tree_model.h"

namespace dorvale {

class TViewState final : public TTreeViewState {
public:
    explicit TViewState(const QTreeView& view) : FView(view) {}
    bool IsExpanded(const QModelIndex& index) const override { return FView.isExpanded(index); }

private:
    const QTreeView& FView;
};

}  // namespace dorvale
