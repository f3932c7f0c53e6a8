/*
 * Builds the translated status lines of a scan and limits how often progress is redrawn. Texts are
 * looked up by their Chinese wording, and numbers follow the locale the caller passes.
 */
#include "scan_status.h"

#include "translation.h"

namespace dorvale {

namespace {

QString Tr(const char* key) { return QString::fromStdString(Translate(key)); }

QString CountText(int64_t n, const QLocale& locale) {
    return locale.toString(static_cast<qlonglong>(n));
}

}  // namespace

QString ScanningStatus(int64_t folders, int64_t files, const QLocale& locale) {
    return QStringLiteral("%1 (%2: %3  %4: %5)")
        .arg(Tr("正在扫描..."), Tr("文件夹"), CountText(folders, locale), Tr("文件"), CountText(files, locale));
}

QString CompletedStatus(int64_t milliseconds, bool cancelled, const QLocale& locale) {
    QLocale plain = locale;
    // Set on a copy, leaving the caller's locale alone: 1234567 ms reads "1234.57" rather than
    // "1,234.57" in an English locale.
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = QStringLiteral("%1 %2 %3")
                       .arg(Tr("扫描完成"), plain.toString(static_cast<double>(milliseconds) / 1000.0, 'f', 2), Tr("秒"));
    if (cancelled) text += QStringLiteral(" (%1)").arg(Tr("已取消"));
    return text;
}

QString CompletedStatus(int64_t milliseconds, bool cancelled, const std::vector<std::string>& warnings,
                        const QLocale& locale) {
    QString text = CompletedStatus(milliseconds, cancelled, locale);
    for (const std::string& warning : warnings) text += QStringLiteral("; ") + QString::fromStdString(warning);
    return text;
}

QString ReaderStatus(uint64_t bytes, const QLocale& locale) {
    // Divides by 1024 * 1024, so 1572864 bytes show as 1.5 MB.
    return QStringLiteral("%1 (%2 %3)")
        .arg(Tr("正在扫描..."), locale.toString(static_cast<double>(bytes) / 1048576.0, 'f', 1), QStringLiteral("MB"));
}

QString ErrorStatus(const std::string& message) {
    return Tr("错误") + QStringLiteral(": ") + QString::fromStdString(message);
}

bool TProgressThrottle::Pass(int percent, int shownPercent, TClock::time_point now) {
    // The first call passes whatever its values. With 10 shown at 0 s, another 10 at 0.4 s is held
    // back, 11 at 0.5 s passes, and a second 11 passes only once more than a second has gone by
    // since then. Held-back calls leave FLastUpdate alone, so a steady stream of them cannot
    // postpone the next update.
    if (FShownOnce && percent <= shownPercent && now - FLastUpdate <= std::chrono::seconds(1)) return false;
    FShownOnce = true;
    FLastUpdate = now;
    return true;
}

}  // namespace dorvale
