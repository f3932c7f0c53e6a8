// The scan's status texts and its progress throttle. UI thread.
#pragma once
#include <QLocale>
#include <QString>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace dorvale {

// "Scanning... (Folders: 1,234  Files: 56,789)" in the current language.
QString ScanningStatus(int64_t folders, int64_t files, const QLocale& locale);
// "Scan completed in 3.27 seconds", with " (Cancelled)" after a cancelled scan.
QString CompletedStatus(int64_t milliseconds, bool cancelled, const QLocale& locale);
// The completed text followed by the scanner's warnings, each after "; ".
QString CompletedStatus(int64_t milliseconds, bool cancelled, const std::vector<std::string>& warnings,
                        const QLocale& locale);
// "Scanning... (123.4 MB)": how much of the MFT the reader with administrator rights has sent.
QString ReaderStatus(uint64_t bytes, const QLocale& locale);
// "Error: " + the scanner's message.
QString ErrorStatus(const std::string& message);

// Progress is shown when the percentage grows, or at least once a second.
class TProgressThrottle {
public:
    using TClock = std::chrono::steady_clock;
    bool Pass(int percent, int shownPercent, TClock::time_point now);

private:
    TClock::time_point FLastUpdate{};
    bool FShownOnce = false;
};

}  // namespace dorvale
