// ncdu's JSON export (version 1, minor 2): folders are arrays whose first element
// describes the folder; the names of one file share an "ino" and carry "hlnkc" and "nlink",
// so that ncdu and gdu count its sizes once, as du does.
#include <ctime>
#include <optional>
#include <unordered_map>
#include <unordered_set>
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

struct TLinkInfo {
    uint64_t Ino = 0;
    uint32_t NLink = 0;
};

// How many names the table holds for each MFT record that may have several. The record
// header's link count is no help: it counts a DOS short name too.
std::unordered_map<uint64_t, uint32_t> CountRecordNames(const TNTFS_FILES& scan) {
    std::unordered_map<uint64_t, uint32_t> names;
    if (scan.Traits().PosixNames) return names;
    for (const TMFT_RECORD* r : scan.FileList())
        if (r && !r->IsFolder() && (r->DoNotCountFlag || r->HardLinkCount > 1)) names.emplace(r->RecNo, 0);
    for (const TMFT_RECORD* r : scan.FileList()) {
        if (!r || r->IsFolder()) continue;
        if (const auto it = names.find(r->RecNo); it != names.end()) ++it->second;
    }
    return names;
}

// A walk numbers every name on its own; its files are known by their inodes.
std::optional<TLinkInfo> LinkOf(const TNTFS_FILES& scan, const std::unordered_map<uint64_t, uint32_t>& names,
                                const TMFT_RECORD& r) {
    if (r.IsFolder()) return std::nullopt;
    if (scan.Traits().PosixNames) {
        const TWalkedLink* link = scan.WalkedLink(r);
        if (!link) return std::nullopt;
        return TLinkInfo{link->Inode, link->LinkCount};
    }
    const auto it = names.find(r.RecNo);
    if (it == names.end() || it->second < 2) return std::nullopt;
    return TLinkInfo{r.RecNo, it->second};
}

void WriteInfo(const TNTFS_FILES& scan, const TMFT_RECORD& r, bool isRoot, const std::optional<TLinkInfo>& link,
               std::ostream& out) {
    out << "{\"name\":";
    const std::u16string name = isRoot ? scan.GetFullPath(&r)
                                       : std::u16string(r.Filename ? r.Filename : u"");
    WriteJsonString(Utf16ToBytes(name), out);
    if (!r.IsFolder()) out << ",\"asize\":" << r.FileSize << ",\"dsize\":" << r.AllocSize;
    if (r.IsExcluded()) out << ",\"excluded\":\"pattern\"";
    if (link) out << ",\"ino\":" << link->Ino << ",\"nlink\":" << link->NLink << ",\"hlnkc\":true";
    out << '}';
}

// Writes the entries `keep` accepts (all when it is null); a kept entry's folders must be kept.
void WriteNcduTree(const TNTFS_FILES& scan, const std::unordered_set<const TMFT_RECORD*>* keep, std::ostream& out) {
    out << "[1,2,{\"progname\":\"dorvale\",\"progver\":\"0.1\",\"timestamp\":"
        << static_cast<long long>(std::time(nullptr)) << "},\n";
    const std::unordered_map<uint64_t, uint32_t> names = CountRecordNames(scan);
    std::vector<const TMFT_RECORD*> open;
    bool rootDone = false;
    for (const TMFT_RECORD* r : scan.FileList()) {
        if (!r || (keep && !keep->count(r))) continue;
        if (!r->ParentMFTRec) {
            if (rootDone) continue;  // only one tree can be exported
            rootDone = true;
            out << '[';
            WriteInfo(scan, *r, true, std::nullopt, out);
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
        if (r->IsFolder() && !r->IsExcluded()) {
            out << '[';
            WriteInfo(scan, *r, false, std::nullopt, out);
            open.push_back(r);
        } else {
            WriteInfo(scan, *r, false, LinkOf(scan, names, *r), out);
        }
    }
    for (size_t i = 0; i < open.size(); ++i) out << ']';
    if (!rootDone) out << "[{\"name\":\"\"}]";
    out << "]\n";
}

}  // namespace

void WriteNcdu(const TNTFS_FILES& scan, std::ostream& out) { WriteNcduTree(scan, nullptr, out); }

void WriteNcduOf(const TNTFS_FILES& scan, const std::vector<const TMFT_RECORD*>& entries, std::ostream& out) {
    std::unordered_set<const TMFT_RECORD*> keep;
    for (const TMFT_RECORD* r : entries)
        for (const TMFT_RECORD* a = r; a && keep.insert(a).second; a = a->ParentMFTRec) {}
    WriteNcduTree(scan, &keep, out);
}

void WriteFindNcdu(const TNTFS_FILES& scan, const TFindResult& found, std::ostream& out) {
    WriteNcduOf(scan, found.Files, out);
}

}  // namespace dorvale::cli
