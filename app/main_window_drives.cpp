// The drives list: one entry per mounted file system, then the folder and dump entries; and
// the drive labels beside it.
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "main_window.h"
#include "ui_text.h"
#include "value_format.h"

namespace dorvale {

namespace {

// Fills the drives list and shows the name and space of the chosen entry. FillDriveList adds the
// drives in the order of FDrives, so a list index below FDrives.size() is also an index into
// FDrives; the two must change together. ShowDriveInfo then asks the system for a mounted drive's
// space through ShowDriveSpace, or falls back to the scan result through ShowResultSpace. Icons
// come from the desktop theme, with the style's own as the fallback.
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

void TfrmDorvaleMain::FillDriveList() {
    FDrives = FServices.ListDrives();
    cbDrive->clear();
    for (const TDrive& d : FDrives)
        cbDrive->addItem(DriveIcon(d.Kind, *style()), FromStd(d.Caption()), d.MftReadable() ? kDriveMft : kDriveOther);
    cbDrive->addItem("<" + Tr("选择文件夹") + "...>", kFolderEntry);
    // Shares its kind with drives whose MFT is not readable; only the empty result of MountPointAt
    // tells them apart.
    cbDrive->addItem("<" + Tr("MFT 文件") + ">", kDriveOther);
    cbDrive->setCurrentIndex(0);
}

// An index without an entry, such as -1, has no data and gives 0.
int TfrmDorvaleMain::DriveKindAt(int index) const { return cbDrive->itemData(index).toInt(); }

// Drive entries come first, in the order of FDrives; the two entries after them have none.
std::string TfrmDorvaleMain::MountPointAt(int index) const {
    // With three drives, 0 to 2 give mount points, while 3 (folder), 4 (dump) and -1 give an empty
    // string.
    return index >= 0 && static_cast<size_t>(index) < FDrives.size() ? FDrives[static_cast<size_t>(index)].MountPoint
                                                                       : std::string();
}

// Compares whole strings: with only "/home" mounted, "/home/music" gives -1.
int TfrmDorvaleMain::FindDriveEntry(const std::string& mountPoint) const {
    for (size_t i = 0; i < FDrives.size(); ++i)
        if (FDrives[i].MountPoint == mountPoint) return static_cast<int>(i);
    return -1;
}

int TfrmDorvaleMain::FindFolderEntry() const { return cbDrive->findData(kFolderEntry); }

void TfrmDorvaleMain::cbDriveSelect(int) { btnScan->click(); }

void TfrmDorvaleMain::ShowDriveInfo() {
    const int index = cbDrive->currentIndex();
    const std::string mountPoint = MountPointAt(index);
    if (DriveKindAt(index) == kFolderEntry) {
        lblDriveSerial->setText(FromStd(FCurrentDrive));
        lblDrive->setText(Tr("<Folder>"));
        // A scanned folder that is itself a mount point can show the real totals of its file
        // system.
        if (FindDriveEntry(FCurrentDrive) >= 0) {
            ShowDriveSpace(FCurrentDrive);
            return;
        }
        ShowResultSpace();
        return;
    }
    // A mount point that is not empty also proves that index lies within FDrives, which the next
    // line relies on.
    if (!mountPoint.empty()) {
        const TDrive& drive = FDrives[static_cast<size_t>(index)];
        lblDrive->setText("[" + FromStd(drive.MountPoint) + "]");
        lblDriveSerial->setText(FromStd(drive.Label.empty() ? drive.Device : drive.Label));
        ShowDriveSpace(mountPoint);
        return;
    }
    lblDrive->setText(Tr("n/a"));
    lblDriveSerial->setText(Tr("n/a"));
    ShowResultSpace();
}

// Space known only from the result: what it occupies.
void TfrmDorvaleMain::ShowResultSpace() {
    lblTotalSpace->setText(Tr("n/a"));
    // Before there is a result rootmft is null. The percentages stay blank because no total is
    // known to divide by.
    lblSpaceUsed->setText(rootmft ? FormatSize(rootmft->SubFoldersTotSizeAlloc, FFormat) : Tr("n/a"));
    lblSpaceUsedPerc->clear();
    lblSpaceFree->setText(Tr("n/a"));
    lblSpaceFreePerc->clear();
}

void TfrmDorvaleMain::ShowDriveSpace(const std::string& mountPoint) {
    TDriveSpace space = FServices.DriveSpace(mountPoint);
    // A total of -1 means the space is unknown. Left as it is, the unsigned cast below would turn
    // it into a huge number.
    if (space.Total == -1) space = {0, 0};
    const auto total = static_cast<uint64_t>(space.Total);
    const auto free = static_cast<uint64_t>(space.Free);
    lblTotalSpace->setText(FormatSize(total, FFormat));
    lblSpaceUsed->setText(FormatSize(total - free, FFormat));
    lblSpaceFree->setText(FormatSize(free, FFormat));
    // Without this return an empty or unknown drive would divide zero by zero.
    if (total == 0) {
        lblSpaceUsedPerc->setText(Tr("n/a"));
        lblSpaceFreePerc->setText(Tr("n/a"));
        return;
    }
    const double t = static_cast<double>(total);
    lblSpaceUsedPerc->setText("(" + UsagePercentText(static_cast<double>(total - free) / t * 100.0, FFormat.Locale) + ")");
    lblSpaceFreePerc->setText("(" + UsagePercentText(static_cast<double>(free) / t * 100.0, FFormat.Locale) + ")");
}

}  // namespace dorvale
