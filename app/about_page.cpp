/*
 * Builds a page of Qt labels once, in the constructor, and fills it with text in a separate step.
 * Only the product name is set while building; the headings and paragraphs get their words from
 * ApplyCaptions, which touches nothing but text and so can run again on the same widgets.
 */
#include "about_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "logo.h"
#include "part_widgets.h"
#include "ui_text.h"

namespace dorvale {

TAboutPage::TAboutPage(const QString& product) {
    tsAbout = Named(new QWidget, "tsAbout");
    auto* outer = new QVBoxLayout(tsAbout);
    auto* panAbout = NamedPanel("panAbout");
    outer->addWidget(panAbout);
    auto* column = new QVBoxLayout(panAbout);
    auto* brand = new QHBoxLayout;
    Image2 = NamedLabel("Image2");
    Image2->setPixmap(DorvaleLogo(64));
    lblAboutProduct = Heading("lblAboutProduct");
    lblAboutProduct->setText(product);
    brand->addWidget(Image2);
    brand->addWidget(lblAboutProduct, 1);
    lblAboutHeading1 = Heading("lblAboutHeading1");
    lblPara1 = Paragraph("lblPara1");
    lblPara2 = Paragraph("lblPara2");
    lblAboutHeading2 = Heading("lblAboutHeading2");
    lblPara3 = Paragraph("lblPara3");
    lblPara4 = Paragraph("lblPara4");
    // Until it joins column, this row has no parent widget; the call hands the logo and the name
    // to panAbout.
    column->addLayout(brand);
    // List order is page order: each heading, then its two paragraphs.
    for (QLabel* label : {lblAboutHeading1, lblPara1, lblPara2, lblAboutHeading2, lblPara3, lblPara4})
        column->addWidget(label);
    // Takes the spare height, so the labels stay together at the top.
    column->addStretch();
}

void TAboutPage::ApplyCaptions() {
    lblAboutHeading1->setText(Tr("什么是 Dorvale?"));
    lblPara1->setText(Tr("Dorvale 可以找出磁盘上占用空间最多的文件和文件夹。") + " " +
                      Tr("即使驱动器上有数百万个文件, 也只需几秒钟。"));
    lblPara2->setText(Tr("请注意: 不要删除计算机运行所需的文件或文件夹, 例如操作系统或已安装程序的文件。"));
    lblAboutHeading2->setText(Tr("为什么 Dorvale 这么快?"));
    lblPara3->setText(Tr("在 NTFS 驱动器上, Dorvale 直接从磁盘读取主文件表 (MFT)。") + " " +
                      Tr("它绕过了操作系统的文件夹列表, 这就是它如此之快的原因。"));
    lblPara4->setText(Tr("也可以扫描其他文件系统的驱动器、网络驱动器、USB 驱动器和单个文件夹; 它们会逐个文件夹读取。"));
}

}  // namespace dorvale
