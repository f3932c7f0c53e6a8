/*
 * Builds the window's top panel and keeps its drive list and space figures current. Filling the
 * list stores the drives and adds their combo entries in the same order, so a combo index is also
 * an index into FDrives; the lookups and the info display rest on that. Two entries without a
 * drive follow, for a folder and for an MFT file. A mount table change refills the list and
 * restores the selection, and the display then draws on either the file system or a scan result.
 */
#include "top_panel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "logo.h"
#include "mft_record.h"
#include "part_widgets.h"
#include "ui_text.h"
#include "value_format.h"

namespace dorvale {

namespace {

// The widest texts the drive labels show.
const QString kWidestSize = QStringLiteral("1,023.99 MB");
const QString kWidestShare = QStringLiteral("(100.00%)");

// The desktop theme's icon is preferred; the style's own one stands in where the theme has none.
QIcon DriveIcon(TDriveKind kind, const QStyle& style) {
    switch (kind) {
        case TDriveKind::Removable:
            return QIcon::fromTheme("drive-removable-media", style.standardIcon(QStyle::SP_DriveFDIcon));
        case TDriveKind::Remote: return QIcon::fromTheme("folder-remote", style.standardIcon(QStyle::SP_DriveNetIcon));
        case TDriveKind::CdRom: return QIcon::fromTheme("drive-optical", style.standardIcon(QStyle::SP_DriveCDIcon));
        case TDriveKind::RamDisk: return QIcon::fromTheme("media-flash", style.standardIcon(QStyle::SP_DriveHDIcon));
        default: return QIcon::fromTheme("drive-harddisk", style.standardIcon(QStyle::SP_DriveHDIcon));
    }
}

}  // namespace

// Leaves the captions and the drive list empty: ApplyCaptions and FillDriveList supply them. The
// nested layouts pass their widgets to panTop once they are added to its row.
TTopPanel::TTopPanel(TWindowServices& services, const TFormatContext& format, bool elevationFailed)
    : FServices(services), FFormat(format), FElevationFailed(elevationFailed) {
    panTop = NamedPanel("panTop");
    auto* row = new QHBoxLayout(panTop);

    auto* scanColumn = new QVBoxLayout;
    auto* pick = new QHBoxLayout;
    lblSelect = NamedLabel("lblSelect");
    cbDrive = Named(new QComboBox, "cbDrive");
    cbDrive->setMinimumWidth(320);
    // Bases the size hint on a minimum length instead of the longest entry, so a long drive
    // caption cannot widen the window.
    cbDrive->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    btnScan = Named(new QPushButton, "btnScan");
    btnCancel = Named(new QPushButton, "btnCancel");
    // Shares its place with the Scan button; BusyChanged shows one of the two at a time.
    btnCancel->hide();
    pick->addWidget(lblSelect);
    pick->addWidget(cbDrive, 1);
    pick->addWidget(btnScan);
    pick->addWidget(btnCancel);
    btnCompareWith = Named(new QToolButton, "btnCompareWith");
    pick->addWidget(btnCompareWith);
    ProgressBar1 = Named(new QProgressBar, "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    lblStatus = NamedLabel("lblStatus");
    scanColumn->addLayout(pick);
    scanColumn->addWidget(ProgressBar1);
    scanColumn->addWidget(lblStatus);
    row->addLayout(scanColumn, 3);

    auto* info = new QGridLayout;
    lblSelection = NamedLabel("lblSelection");
    lblDrive = NamedLabel("lblDrive");
    lblDriveSerial = NamedLabel("lblDriveSerial");
    lblTotal_Space = NamedLabel("lblTotal_Space");
    lblTotalSpace = NamedLabel("lblTotalSpace");
    lblSpace_Used = NamedLabel("lblSpace_Used");
    lblSpaceUsed = NamedLabel("lblSpaceUsed");
    lblSpaceUsedPerc = NamedLabel("lblSpaceUsedPerc");
    lblSpace_Free = NamedLabel("lblSpace_Free");
    lblSpaceFree = NamedLabel("lblSpaceFree");
    lblSpaceFreePerc = NamedLabel("lblSpaceFreePerc");
    // Reserving the width of the longest text keeps the grid from shifting as the figures change.
    for (QLabel* value : {lblTotalSpace, lblSpaceUsed, lblSpaceFree}) {
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(kWidestSize));
    }
    // The shares stay readable when the window is at its smallest.
    for (QLabel* share : {lblSpaceUsedPerc, lblSpaceFreePerc})
        share->setMinimumWidth(share->fontMetrics().horizontalAdvance(kWidestShare));
    info->addWidget(lblSelection, 0, 0);
    info->addWidget(lblDrive, 0, 1);
    info->addWidget(lblDriveSerial, 0, 2);
    info->addWidget(lblTotal_Space, 1, 0);
    info->addWidget(lblTotalSpace, 1, 1);
    info->addWidget(lblSpace_Used, 2, 0);
    info->addWidget(lblSpaceUsed, 2, 1);
    info->addWidget(lblSpaceUsedPerc, 2, 2);
    info->addWidget(lblSpace_Free, 3, 0);
    info->addWidget(lblSpaceFree, 3, 1);
    info->addWidget(lblSpaceFreePerc, 3, 2);
    // The last column takes the spare width, so the figures stay next to their captions.
    info->setColumnStretch(2, 1);
    row->addLayout(info, 2);

    auto* brand = new QVBoxLayout;
    Image1 = NamedLabel("Image1");
    Image1->setPixmap(DorvaleLogo(48));
    Image1->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblDorvale = NamedLabel("lblDorvale");
    lblDorvale->setAlignment(Qt::AlignRight);
    brand->addWidget(Image1);
    brand->addWidget(lblDorvale);
    brand->addStretch();
    row->addLayout(brand);
}

// Also resets the status line and clears the drive details to "n/a", so ShowDriveInfo has to run
// afterwards to bring the details back.
void TTopPanel::ApplyCaptions() {
    lblSelect->setText(Tr("选择驱动器:"));
    btnScan->setText(Tr("扫描"));
    btnCancel->setText(Tr("取消"));
    lblStatus->setText(FElevationFailed ? Tr("未能以管理员身份重新启动; 以普通权限继续运行") : Tr("就绪..."));
    lblSelection->setText(Tr("当前选择:"));
    lblTotal_Space->setText(Tr("总空间:"));
    lblSpace_Used->setText(Tr("已用空间:"));
    lblSpace_Free->setText(Tr("可用空间:"));
    for (QLabel* value : {lblDrive, lblDriveSerial, lblTotalSpace, lblSpaceUsed, lblSpaceUsedPerc, lblSpaceFree,
                          lblSpaceFreePerc})
        value->setText(Tr("n/a"));
}

void TTopPanel::BusyChanged(bool busy) {
    // Qt disables the children of a disabled widget, so the panel itself must be enabled for
    // Cancel to work during a scan.
    panTop->setEnabled(true);
    cbDrive->setEnabled(!busy);
    btnScan->setEnabled(!busy);
    btnScan->setVisible(!busy);
    btnCancel->setVisible(busy);
}

// Replaces FDrives and the entries together; indexes taken before the call are stale after it. The
// item data holds the kind of entry that DriveKindAt returns.
void TTopPanel::FillDriveList() {
    FDrives = FServices.ListDrives();
    cbDrive->clear();
    for (const TDrive& d : FDrives)
        cbDrive->addItem(DriveIcon(d.Kind, *panTop->style()), FromStd(d.Caption()), d.MftReadable() ? kDriveMft : kDriveOther);
    cbDrive->addItem("<" + Tr("选择文件夹") + "...>", kFolderEntry);
    // Must stay last, because FindDumpEntry goes by position. Its data equals that of a drive
    // without a readable MFT, so a search by data could stop at such a drive instead.
    cbDrive->addItem("<" + Tr("MFT 文件") + ">", kDriveOther);
    // The first drive, or the folder entry when there are no drives.
    cbDrive->setCurrentIndex(0);
}

void TTopPanel::WatchMountTable() {
    FMountWatch = std::make_unique<TMountTableWatch>();
    // Without a descriptor the list still works but does not follow mounts by itself.
    if (FMountWatch->Fd() < 0) return;
    // Linux signals a changed mount table as an exceptional condition on the descriptor, not as
    // new data to read, hence the Exception type. The notifier belongs to panTop.
    auto* notifier = new QSocketNotifier(FMountWatch->Fd(), QSocketNotifier::Exception, panTop);
    QObject::connect(notifier, &QSocketNotifier::activated, panTop, [this] { RefreshDriveList(); });
}

// The selection is remembered by mount point, since a new or removed drive shifts the indexes:
// with a drive added ahead of it, a selected entry 1 is found again at 2. It has to be read before
// FillDriveList replaces the drives. A selected drive that has gone is neither the folder nor the
// dump entry, so the selection falls to entry 0.
void TTopPanel::RefreshDriveList() {
    const int index = cbDrive->currentIndex();
    const std::string mountPoint = MountPointAt(index);
    const bool folderEntry = DriveKindAt(index) == kFolderEntry;
    const bool dumpEntry = mountPoint.empty() && !folderEntry;
    FillDriveList();
    const int drive = mountPoint.empty() ? -1 : FindDriveEntry(mountPoint);
    cbDrive->setCurrentIndex(drive >= 0 ? drive : folderEntry ? FindFolderEntry() : dumpEntry ? FindDumpEntry() : 0);
    // Runs once the selection is settled, so the callback can read the current entry.
    if (DrivesRefreshed) DrivesRefreshed();
}

int TTopPanel::DriveKindAt(int index) const { return cbDrive->itemData(index).toInt(); }

// Drive entries come first, in the order of FDrives; the two entries after them have none.
std::string TTopPanel::MountPointAt(int index) const {
    return index >= 0 && static_cast<size_t>(index) < FDrives.size() ? FDrives[static_cast<size_t>(index)].MountPoint
                                                                       : std::string();
}

std::string TTopPanel::DeviceAt(int index) const {
    return index >= 0 && static_cast<size_t>(index) < FDrives.size() ? FDrives[static_cast<size_t>(index)].Device
                                                                       : std::string();
}

// The result serves as a combo index too; -1 means that no listed drive has exactly this mount
// point.
int TTopPanel::FindDriveEntry(const std::string& mountPoint) const {
    for (size_t i = 0; i < FDrives.size(); ++i)
        if (FDrives[i].MountPoint == mountPoint) return static_cast<int>(i);
    return -1;
}

int TTopPanel::FindFolderEntry() const { return cbDrive->findData(kFolderEntry); }

int TTopPanel::FindDumpEntry() const { return cbDrive->count() - 1; }

void TTopPanel::ShowDriveInfo(const std::string& currentDrive, const TMFT_RECORD* rootmft) {
    const int index = cbDrive->currentIndex();
    const std::string mountPoint = MountPointAt(index);
    if (DriveKindAt(index) == kFolderEntry) {
        lblDriveSerial->setText(FromStd(currentDrive));
        lblDrive->setText(Tr("<Folder>"));
        // A chosen folder that is itself a mount point gets the figures of the whole drive; for
        // any other folder only the scan result is known.
        if (FindDriveEntry(currentDrive) >= 0) {
            ShowDriveSpace(currentDrive);
            return;
        }
        ShowResultSpace(rootmft);
        return;
    }
    if (!mountPoint.empty()) {
        // A mount point that is not empty proves that the index lies within FDrives.
        const TDrive& drive = FDrives[static_cast<size_t>(index)];
        lblDrive->setText("[" + FromStd(drive.MountPoint) + "]");
        lblDriveSerial->setText(FromStd(drive.Label.empty() ? drive.Device : drive.Label));
        ShowDriveSpace(mountPoint);
        return;
    }
    // What remains is the MFT file entry, which has no drive to ask.
    lblDrive->setText(Tr("n/a"));
    lblDriveSerial->setText(Tr("n/a"));
    ShowResultSpace(rootmft);
}

// Space known only from the result: what it occupies.
void TTopPanel::ShowResultSpace(const TMFT_RECORD* rootmft) {
    lblTotalSpace->setText(Tr("n/a"));
    // The root record's allocated total, subfolders included; null while there is no result.
    lblSpaceUsed->setText(rootmft ? FormatSize(rootmft->SubFoldersTotSizeAlloc, FFormat) : Tr("n/a"));
    lblSpaceUsedPerc->clear();
    lblSpaceFree->setText(Tr("n/a"));
    lblSpaceFreePerc->clear();
}

void TTopPanel::ShowDriveSpace(const std::string& mountPoint) {
    TDriveSpace space = FServices.DriveSpace(mountPoint);
    // A total of -1 means the space is unknown. It has to become zero before the casts below,
    // which would turn it into an enormous unsigned number.
    if (space.Total == -1) space = {0, 0, 0};
    const auto total = static_cast<uint64_t>(space.Total);
    const auto free = static_cast<uint64_t>(space.Free);
    const auto used = static_cast<uint64_t>(space.Used);
    lblTotalSpace->setText(FormatSize(total, FFormat));
    lblSpaceUsed->setText(FormatSize(used, FFormat));
    lblSpaceFree->setText(FormatSize(free, FFormat));
    // Avoids a division by zero; the sizes then read as zero and the shares as "n/a".
    if (total == 0) {
        lblSpaceUsedPerc->setText(Tr("n/a"));
        lblSpaceFreePerc->setText(Tr("n/a"));
        return;
    }
    const double t = static_cast<double>(total);
    // 250 used of 1000 gives 25 percent. Used and free are each divided by the total on their own,
    // so the two shares need not add up to 100.
    lblSpaceUsedPerc->setText("(" + UsagePercentText(static_cast<double>(used) / t * 100.0, FFormat.Locale) + ")");
    lblSpaceFreePerc->setText("(" + UsagePercentText(static_cast<double>(free) / t * 100.0, FFormat.Locale) + ")");
}

}  // namespace dorvale
