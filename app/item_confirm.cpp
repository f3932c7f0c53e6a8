/*
 * Puts the modal questions and turns each answer into a bool: any result other than Yes stops the
 * command. The text gives the full count, however few paths it names.
 */
#include "item_confirm.h"

#include "message_dialog.h"
#include "ui_text.h"

namespace dorvale {

namespace {

constexpr size_t kPathsNamed = 5;

}  // namespace

bool ConfirmManyItems(QWidget* owner, size_t count, const char* tailKey) {
    if (count <= kManyItems) return true;
    const QString text = Tr("你即将打开") + " " + QString::number(count) + " " + Tr(tailKey);
    return ShowTaskMessage(owner, text, TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No) == mrYes;
}

bool ConfirmDelete(QWidget* owner, const std::vector<TItemRef>& items, bool toTrash) {
    // With nothing selected the answer is no, and no dialog appears.
    if (items.empty()) return false;
    const auto count = static_cast<int64_t>(items.size());
    QString text = Tr(toTrash ? "你即将移到回收站" : "你即将永久删除") + " " + QString::number(count) + " " +
                   FromStd(TranslatePlural("个项目 - 你确定?", "个项目 - 你确定?", count)) + "\n";
    for (size_t i = 0; i < items.size() && i < kPathsNamed; ++i) text += "\n" + items[i].Path;
    // Seven items show the count 7, five paths and then the ellipsis; exactly five show no
    // ellipsis.
    if (items.size() > kPathsNamed) text += "\n…";
    return ShowTaskMessage(owner, text, TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No) == mrYes;
}

}  // namespace dorvale
