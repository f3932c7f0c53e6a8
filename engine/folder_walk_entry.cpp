/*
 * Builds one table-ready entry from a listed one. Attributes come first, because the reparse flag
 * decides whether a folder may be entered; the exclusion rule comes last, because it needs the
 * converted name. Names are gathered in the caller's buffer, where each entry finds its own by
 * offset and length.
 */
#include "folder_walk_entry.h"

#include "filetime.h"
#include "mft_record.h"
#include "platform/names.h"

namespace dorvale {

namespace {

void AppendName(std::string_view bytes, std::vector<char16_t>& names) {
    bool ascii = true;
    for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        names.insert(names.end(), bytes.begin(), bytes.end());
        return;
    }
    const std::u16string wide = BytesToUtf16(bytes);
    names.insert(names.end(), wide.begin(), wide.end());
}

uint32_t AttributesOf(const TFolderEntry& e, bool folder, bool otherDevice) {
    uint32_t a = folder ? kAttrDirectory : 0;
    if (!e.Name.empty() && e.Name[0] == '.') a |= kAttrHidden;
    // Without a status the permission bits prove nothing, so the flag stays off. Mode 0555 sets
    // it, 0644 does not.
    if (e.Stated && (e.Mode & 0222) == 0) a |= kAttrReadOnly;
    if (S_ISLNK(e.Mode) || (folder && (e.MountRoot || otherDevice))) a |= kAttrReparsePoint;
    if (e.Compressed) a |= kAttrCompressed;
    return a;
}

}  // namespace

TListedEntry MakeListedEntry(const TFolderEntry& entry, std::optional<uint64_t> walkDevice,
                             const TFolderExclusion& exclude, std::vector<char16_t>& names) {
    TListedEntry out;
    // A link to a folder counts as a folder, but its reparse flag keeps the walk from entering it.
    const bool folder = S_ISDIR(entry.Mode) || (S_ISLNK(entry.Mode) && entry.LinkToFolder);
    const bool otherDevice = entry.Stated && walkDevice && entry.Device != *walkDevice;
    out.DOSAttrib = AttributesOf(entry, folder, otherDevice);
    if (folder)
        out.Kind = (out.DOSAttrib & kAttrReparsePoint) != 0 ? TEntryKind::Folder : TEntryKind::FolderToEnter;
    if (!folder) {
        out.FileSize = entry.Size;
        // Blocks are 512-byte units: 7 make 3584 bytes and count as 0, 8 make 4096 and are kept.
        const uint64_t alloc = entry.Blocks * 512;
        out.AllocSize = alloc < kMinCountedAlloc ? 0 : alloc;
        out.HasOtherNames = entry.LinkCount > 1;
        out.LinkCount = entry.LinkCount;
    }
    out.Inode = entry.Inode;
    out.Device = entry.Device;
    if (entry.Stated) out.ModifiedDate = UnixTimeToDateTime(entry.MtimeSeconds, entry.MtimeNanoseconds);
    out.NameOffset = static_cast<uint32_t>(names.size());
    AppendName(entry.Name, names);
    const size_t len = names.size() - out.NameOffset;
    // Only the stored length is capped; the exclusion test still sees the whole name.
    out.NameLength = static_cast<uint16_t>(len > 255 ? 255 : len);
    if (out.Kind == TEntryKind::FolderToEnter && exclude &&
        exclude(std::u16string_view(names.data() + out.NameOffset, len))) {
        out.Kind = TEntryKind::Folder;
        out.Excluded = true;
    }
    return out;
}

}  // namespace dorvale
