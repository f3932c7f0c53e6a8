/*
 * Reads an item's metadata with a single statx call, turns it into caption and value rows, and
 * shows these in a modal form. ShowPropertiesDialog takes its rows from ItemProperties, which
 * relies on three helpers for the type, owner and permission texts. Captions stay translation keys
 * until the form is built, while type names are already translated in the rows.
 */
#include "properties_dialog.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMimeDatabase>

#include "platform/names.h"
#include "ui_text.h"
#include "value_format.h"

namespace dorvale {

namespace {

QString TypeText(const std::string& bytes, uint32_t mode) {
    if (S_ISDIR(mode)) return Tr("目录");
    if (S_ISLNK(mode)) return Tr("符号链接");
    if (!S_ISREG(mode)) return Tr("特殊文件");
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is the name.
    const QString name = QString::fromStdU16String(BytesToUtf16(bytes.substr(bytes.rfind('/') + 1)));
    // MatchExtension goes by the name alone; the file's content is not read.
    return QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
}

// Each half falls back to its number separately, so an unknown user in a known group gives
// "1234:users".
QString OwnerText(uint32_t uid, uint32_t gid) {
    const passwd* user = ::getpwuid(uid);
    const group* grp = ::getgrgid(gid);
    return (user ? QString::fromLocal8Bit(user->pw_name) : QString::number(uid)) + ":" +
           (grp ? QString::fromLocal8Bit(grp->gr_name) : QString::number(gid));
}

QString PermissionsText(uint32_t mode) {
    QString text;
    const char* letters = "rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit) text += (mode & (0400u >> bit)) ? QChar(letters[bit]) : QChar('-');
    // The mask keeps setuid, setgid and sticky, which show only in the octal part: 04755 gives
    // "rwxr-xr-x (4755)", 0644 gives "rw-r--r-- (0644)".
    return text + QString(" (%1)").arg(mode & 07777, 4, 8, QChar('0'));
}

}  // namespace

std::vector<TPropertyRow> ItemProperties(const std::string& bytes, const TFormatContext& format) {
    std::vector<TPropertyRow> rows = {{"路径", QString::fromStdU16String(BytesToUtf16(bytes))}};
    struct statx st {};
    const unsigned mask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BLOCKS | STATX_MTIME | STATX_UID | STATX_GID;
    if (::statx(AT_FDCWD, bytes.c_str(), AT_SYMLINK_NOFOLLOW, mask, &st) != 0) return rows;
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(st.stx_mtime.tv_sec);
    rows.push_back({"类型", TypeText(bytes, st.stx_mode)});
    rows.push_back({"大小", FormatSize(st.stx_size, format)});
    // statx counts blocks in units of 512 bytes whatever the file system's own block size: 8
    // blocks are 4096 bytes.
    rows.push_back({"占用空间", FormatSize(st.stx_blocks * 512, format)});
    rows.push_back({"修改时间", LocalDateTimeText(modified.date(), modified.time(), format.Locale)});
    rows.push_back({"所有者", OwnerText(st.stx_uid, st.stx_gid)});
    rows.push_back({"权限", PermissionsText(st.stx_mode)});
    return rows;
}

void ShowPropertiesDialog(QWidget* owner, const std::string& bytes, const TFormatContext& format) {
    QDialog dialog(owner);
    dialog.setObjectName("dlgProperties");
    dialog.setWindowTitle(QStringLiteral("Dorvale"));
    auto* form = new QFormLayout(&dialog);
    for (const TPropertyRow& row : ItemProperties(bytes, format)) {
        auto* value = new QLabel(row.Value);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(Tr(row.Key.toStdString()) + ":", value);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Close has the reject role, so the box emits rejected for it and not accepted.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    dialog.exec();
}

}  // namespace dorvale
