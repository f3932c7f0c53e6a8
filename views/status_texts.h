// Selection summaries and the file-list total for the status bars. Pure functions of the
// records and the format context; UI thread only.
#pragma once
#include <QItemSelectionModel>
#include <QString>
#include <cstdint>
#include <vector>

#include "folder_tree_model.h"
#include "format_context.h"

namespace dorvale {

struct TSelectionTotals {
    bool Empty = true;  // nothing selected: the panel is emptied
    int64_t Files = 0;
    uint64_t Size = 0;
};

// Folders count their files, files count 1; nested rows are expected to be skipped already.
TSelectionTotals TreeSelectionTotals(const TFolderTreeModel& model,
                                     const std::vector<TSelectedItem>& items);
// One file per record, sizes summed.
TSelectionTotals FilesSelectionTotals(const std::vector<const TMFT_RECORD*>& records);

// "已选择文件: 3  总大小: 1.5 KB", or empty for an empty selection.
QString SelectionSummaryText(const TSelectionTotals& totals, const TFormatContext& ctx);
// "(1,234 files  总大小: 5.0 MB)", or empty when there are no files.
QString FileListTotalText(int64_t totFilesNum, uint64_t totFilesSize, const TFormatContext& ctx);

// The whole tree summary: selects the focused row too, then summarises the selection.
QString TreeSelectionInfoText(const TFolderTreeModel& model, QItemSelectionModel& selection);

}  // namespace dorvale
