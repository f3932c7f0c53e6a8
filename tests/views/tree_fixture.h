// A small scanned tree and a model over it, shared by the folder tree tests.
//
// C:\                      2 loose files: no file-group row
//   Big\                   4 files: one file-group row after the subfolder
//     Sub\s1.iso  5000
//     a.txt 100  b.txt 300  c.dat 200  d.bin 400
//   Small\                 exactly 3 files: shown directly
//     x.doc 10  y.doc 20  z.doc 30
//   r1.sys 50  r2.log 60
#pragma once
#include <QItemSelectionModel>
#include <set>

#include "folder_tree_model.h"
#include "table_builder.h"

namespace dorvale::test {

// Expansion as a QTreeView would report it.
class TFakeView : public TTreeViewState {
public:
    bool IsExpanded(const QModelIndex& index) const override {
        return index.isValid() && Expanded.count(static_cast<TNodeId>(index.internalId())) > 0;
    }
    std::set<TNodeId> Expanded;
};

class TTreeFixture {
public:
    TTreeFixture();
    // The row showing `path`; file-group rows are found with Group.
    TNodeId Row(const QString& path) const;
    TNodeId Group(const QString& folderPath) const;
    QModelIndex Index(TNodeId node) const { return Model.IndexOf(node); }
    // Opens a row as the view does: children asked for, then OnExpanded.
    void Expand(TNodeId node);
    // Names of the row's children in sibling order; a file-group row reads "[group]".
    std::vector<QString> ChildNames(TNodeId node) const;

    TTableBuilder Table;
    TMFT_RECORD* Big;
    TMFT_RECORD* Small;
    TMFT_RECORD* ATxt;
    TFolderTreeModel Model;
    TFakeView View;
};

}  // namespace dorvale::test
