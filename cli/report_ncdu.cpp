// ncdu's JSON export (version 1, minor 2): folders are arrays whose first element
// describes the folder; hard links share an "ino" and carry "hlnkc" so ncdu counts
// their disk usage once.
#include <ctime>
#include <vector>

#include "names.h"
#include "reports.h"

namespace dorvale::cli {

namespace {

void WriteJsonString(const std::string& bytes, std::ostream& out) {
    static const char kHex[] = "0123456789abcdef";
    out << '"';
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') out << '\\' << static_cast<char>(c);
        else if (c < 0x20) out << "\\u00" << kHex[c >> 4] << kHex[c & 0xF];
        else out << static_cast<char>(c);
    }
    out << '"';
}

void WriteInfo(const TNTFS_FILES& scan, const TMFT_RECORD& r, bool isRoot, std::ostream& out) {
    out << "{\"name\":";
    const std::u16string name = isRoot ? scan.GetFullPath(&r)
                                       : std::u16string(r.Filename ? r.Filename : u"");
    WriteJsonString(Utf16ToBytes(name), out);
    if (!r.IsFolder()) {
        out << ",\"asize\":" << r.FileSize << ",\"dsize\":" << r.AllocSize;
        const bool linked = r.DoNotCountFlag || r.HardLinkCount > 1;
        if (linked)
            out << ",\"ino\":" << r.RecNo << ",\"nlink\":" << (r.HardLinkCount > 1 ? r.HardLinkCount : 2)
                << ",\"hlnkc\":true";
    }
    out << '}';
}

}  // namespace

void WriteNcdu(const TNTFS_FILES& scan, std::ostream& out) {
    out << "[1,2,{\"progname\":\"dorvale\",\"progver\":\"0.1\",\"timestamp\":"
        << static_cast<long long>(std::time(nullptr)) << "},\n";
    std::vector<const TMFT_RECORD*> open;
    bool rootDone = false;
    for (const TMFT_RECORD* r : scan.FileList()) {
        if (!r) continue;
        if (!r->ParentMFTRec) {
            if (rootDone) continue;  // only one tree can be exported
            rootDone = true;
            out << '[';
            WriteInfo(scan, *r, true, out);
            open.push_back(r);
            continue;
        }
        if (open.empty()) continue;
        while (open.size() > 1 && open.back() != r->ParentMFTRec) {
            out << ']';
            open.pop_back();
        }
        if (open.back() != r->ParentMFTRec) continue;
        out << ",\n";
        if (r->IsFolder()) {
            out << '[';
            WriteInfo(scan, *r, false, out);
            open.push_back(r);
        } else {
            WriteInfo(scan, *r, false, out);
        }
    }
    for (size_t i = 0; i < open.size(); ++i) out << ']';
    if (!rootDone) out << "[{\"name\":\"\"}]";
    out << "]\n";
}

}  // namespace dorvale::cli
