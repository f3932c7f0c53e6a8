#include "file_types_panel.h"

#include <QTreeView>
#include <QVBoxLayout>

#include "header_model.h"
#include "part_widgets.h"
#include "ui_text.h"

namespace dorvale {

TFileTypesPanel::TFileTypesPanel() {
    panExt = NamedPanel("panExt");
    auto* column = new QVBoxLayout(panExt);
    column->setContentsMargins(0, 0, 0, 0);
    vstExt = Named(new QTreeView, "vstExt");
    FHeader = new THeaderModel(vstExt);
    vstExt->setModel(FHeader);
    vstExt->setRootIsDecorated(false);
    column->addWidget(vstExt);
}

void TFileTypesPanel::ApplyCaptions() {
    FHeader->SetCaptions({Tr("文件类型"), Tr("大小"), Tr("文件"), Tr("百分比"), Tr("扩展名"), QString()});
}

}  // namespace dorvale
