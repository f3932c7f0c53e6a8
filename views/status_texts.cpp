/*
 * Turns a selection in the tree or the file list into the text of a status bar. The selection is
 * first reduced to a TSelectionTotals, which SelectionSummaryText then formats, so tree and list
 * selections read alike. For the tree, TreeSelectionInfoText runs the whole chain and may change
 * the selection on the way. No state is kept between calls.
 */
#include "status_texts.h"

#include "value_format.h"

namespace dorvale {

TSelectionTotals TreeSelectionTotals(const TFolderTreeModel& model, const std::vector<TSelectedItem>& items) {
    TSelectionTotals t;
    t.Empty = items.empty();
    for (const TSelectedItem& item : items) {
        const TMFT_RECORD& r = *model.Node(item.Node).Rec;
        // The same field serves folders and files, while the count differs: a folder holding 10
        // files plus one file selected elsewhere gives 11.
        t.Size += r.SubFoldersTotSize;
        t.Files += r.IsFolder() ? r.SubFoldersNumFiles : 1;
    }
    return t;
}

TSelectionTotals FilesSelectionTotals(const std::vector<const TMFT_RECORD*>& records) {
    TSelectionTotals t;
    t.Empty = records.empty();
    for (const TMFT_RECORD* r : records) t.Size += r->SubFoldersTotSize;
    t.Files = static_cast<int64_t>(records.size());
    return t;
}

QString SelectionSummaryText(const TSelectionTotals& totals, const TFormatContext& ctx) {
    if (totals.Empty) return {};
    return Tr(ctx, "已选择文件") + QStringLiteral(": ") + CountText(totals.Files, ctx.Locale) +
           QStringLiteral("  ") + Tr(ctx, "总大小") + QStringLiteral(": ") + FormatSize(totals.Size, ctx);
}

QString FileListTotalText(int64_t totFilesNum, uint64_t totFilesSize, const TFormatContext& ctx) {
    return QLatin1Char('(') + CountText(totFilesNum, ctx.Locale) + QLatin1Char(' ') +
           TrPlural(ctx, "files", "files", totFilesNum) +
           QStringLiteral("  ") + Tr(ctx, "总大小") + QStringLiteral(": ") +
           FormatSize(totFilesSize, ctx) + QLatin1Char(')');
}

QString TreeSelectionInfoText(const TFolderTreeModel& model, QItemSelectionModel& selection) {
    const QModelIndex focused = selection.currentIndex();
    // This must come before selectedRows() is read, or a focused but unselected row would be
    // missing from the totals.
    if (focused.isValid() && !selection.isRowSelected(focused.row(), focused.parent()))
        selection.select(focused, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    TSelectOptions options;
    // A folder's totals already contain what lies below it, so a selected row inside a selected
    // folder would count twice.
    options.SkipNested = true;
    const auto items = model.GetSelectedItems(selection.selectedRows(), options);
    return SelectionSummaryText(TreeSelectionTotals(model, items), model.Format());
}

}  // namespace dorvale
