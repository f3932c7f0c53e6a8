// The folder tree's row pictures (folder, system folder, linked folder, disk), drawn at 16x16,
// and the dimmed forms of hidden items. UI thread only.
#pragma once
#include <QImage>
#include <QPixmap>

namespace dorvale {

struct TRowPictures {
    QPixmap Folder, SystemFolder, LinkFolder, Disk;
    QPixmap FadedFolder, FadedSystemFolder, FadedLinkFolder;
};

const TRowPictures& RowPictures();

// Every pixel's opacity halved: a / 256 * 128, to the nearest whole number.
QImage Faded(const QImage& picture);
// Every pixel's red, green and blue replaced by their integer average; opacity kept.
QImage Greyed(const QImage& picture);

}  // namespace dorvale
