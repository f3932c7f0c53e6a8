// The folder tree's three row pictures (folder, system folder, disk), drawn at 16x16, and the
// two dimmed forms of hidden items. UI thread only.
#pragma once
#include <QImage>
#include <QPixmap>

namespace dorvale {

struct TRowPictures {
    QPixmap Folder, SystemFolder, Disk;
    QPixmap FadedFolder, FadedSystemFolder;
};

const TRowPictures& RowPictures();

// Every pixel's opacity halved: a / 256 * 128, to the nearest whole number.
QImage Faded(const QImage& picture);
// Every pixel's red, green and blue replaced by their integer average; opacity kept.
QImage Greyed(const QImage& picture);

}  // namespace dorvale
