/*
 * Turns a planned item into a concrete folder or file by drawing its properties from a generator
 * seeded with the item's seed. Drawing order matters, because moving or adding a draw changes the
 * values that follow for the same seed. For files, names and streams are drawn first and trimmed
 * until the base record fits. The space left then decides whether the data stays resident, and
 * only non-resident data gets fragments or a hole. The size estimates assume the longest run
 * lists, as clusters are not yet assigned.
 */
#include "file_shape.h"

#include <algorithm>
#include <cmath>

#include "dump_geometry.h"

namespace dorvale::bench {

namespace {

// Seconds from 1601, where NTFS time starts, to 1970, where Unix time starts.
constexpr uint64_t kUnixToFileTime = 11644473600ULL;
constexpr uint64_t kTicksPerSecond = 10000000ULL;
constexpr uint64_t kFirstTime = 1325376000;  // 2012-01-01
constexpr uint64_t kLastTime = 1717200000;   // 2024-06-01
constexpr uint64_t kTwoYears = 2 * 365 * 86400ULL;
constexpr size_t kResidentMargin = 8;
// Three times ten plus one is 31, rounded up to 32.
constexpr size_t kMaxRunListBytes = 32;  // three runs of up to ten bytes and the terminator
constexpr uint32_t kAttrReadOnly = 0x1, kAttrHidden = 0x2, kAttrSystem = 0x4, kAttrArchive = 0x20,
                   kAttrSparse = 0x200, kAttrNotIndexed = 0x2000;

// NTFS counts 100 ns ticks, so a random part of a second is added below the whole seconds.
uint64_t FileTime(TRandom& rnd, uint64_t unixSeconds) {
    return (unixSeconds + kUnixToFileTime) * kTicksPerSecond + rnd.Below(kTicksPerSecond);
}

// Created, modified and accessed follow in that order to the second, each capped at kLastTime. The
// fractions are drawn separately.
TTimes DrawTimes(TRandom& rnd) {
    const uint64_t created = rnd.Between(kFirstTime, kLastTime);
    const uint64_t modified = std::min(kLastTime, created + rnd.Between(0, kTwoYears));
    TTimes t;
    t.Created = FileTime(rnd, created);
    t.Modified = FileTime(rnd, modified);
    t.MftChanged = t.Modified;
    t.Accessed = FileTime(rnd, std::min(kLastTime, modified + rnd.Between(0, 86400 * 30)));
    return t;
}

// A name that is already a valid short name serves both namespaces and needs no twin. Of the
// others, 30% get a separate DOS name, 3% are POSIX and 67% stay plain Win32.
TNames DrawNames(TRandom& rnd, std::u16string name, uint32_t index) {
    TNames n;
    n.Name = std::move(name);
    if (IsShortName(n.Name)) {
        n.Namespace = kNamespaceWin32AndDos;
        return n;
    }
    const double u = rnd.Unit();
    if (u < 0.30) {
        n.ShortName = MakeShortName(n.Name, index, rnd.Next());
        n.ShortFirst = rnd.Chance(0.5);
    } else if (u < 0.33) {
        n.Namespace = kNamespacePosix;  // created from Linux or a POSIX subsystem
    }
    return n;
}

// Gives each factor of size equal weight, so small files are not drowned by large ones: between
// 8e3 and 5e6 the midpoint draw of 0.5 gives 200,000. `lo` must be above zero.
double LogUniform(TRandom& rnd, double lo, double hi) {
    return std::exp(std::log(lo) + rnd.Unit() * (std::log(hi) - std::log(lo)));
}

// Before the theme counts, 3% of files are empty and 0.02% of the rest are huge. Mixed leaves the
// switch for the wide range at the end.
uint64_t DrawSize(TRandom& rnd, TFolderTheme theme) {
    if (rnd.Chance(0.03)) return 0;
    if (rnd.Chance(0.0002)) return static_cast<uint64_t>(LogUniform(rnd, 1e9, 16e9));
    switch (theme) {
        case TFolderTheme::Photos:
            return static_cast<uint64_t>(LogUniform(rnd, 1.5e6, 12e6));
        case TFolderTheme::Music:
            return static_cast<uint64_t>(LogUniform(rnd, 2e6, 15e6));
        case TFolderTheme::Documents:
            return static_cast<uint64_t>(LogUniform(rnd, 8e3, 5e6));
        case TFolderTheme::Source:
            return static_cast<uint64_t>(LogUniform(rnd, 300, 200e3));
        case TFolderTheme::Binaries:
            return static_cast<uint64_t>(LogUniform(rnd, 8e3, 30e6));
        case TFolderTheme::Cache:
            return static_cast<uint64_t>(LogUniform(rnd, 100, 2e6));
        case TFolderTheme::Mixed:
            break;
    }
    return static_cast<uint64_t>(LogUniform(rnd, 500, 50e6));
}

uint32_t DrawAttributes(TRandom& rnd, TFolderTheme theme) {
    uint32_t a = rnd.Chance(0.75) ? kAttrArchive : 0;
    if (rnd.Chance(0.03)) a |= kAttrReadOnly;
    if (rnd.Chance(0.02)) a |= kAttrHidden;
    if (theme == TFolderTheme::Binaries && rnd.Chance(0.05)) a |= kAttrSystem;
    if (rnd.Chance(0.01)) a |= kAttrNotIndexed;
    return a;
}

void DrawStreams(TRandom& rnd, std::vector<TNamedStream>& streams) {
    if (rnd.Chance(0.04)) streams.push_back({u"Zone.Identifier", rnd.Between(26, 140), true});
    if (rnd.Chance(0.002)) streams.push_back({u"\u0005SummaryInformation", rnd.Between(150, 300), true});
    if (rnd.Chance(0.005)) {
        const char16_t* name =
            rnd.Chance(0.5) ? u"{4c8cc155-6c1e-11d1-8e41-00c04fb9386d}" : u"com.apple.ResourceFork";
        streams.push_back({name, static_cast<uint64_t>(LogUniform(rnd, 4e3, 2e6)), false});
    }
    // Streams of one record are kept sorted by name, as NTFS orders same-type attributes.
    std::sort(streams.begin(), streams.end(),
              [](const TNamedStream& a, const TNamedStream& b) { return a.Name < b.Name; });
}

// Gives one piece in 80% of cases, two in 15% and three in 5%. Split data needs at least two. The
// cap keeps pieces from outnumbering clusters, and an empty file still counts as one piece.
uint32_t DrawFragments(TRandom& rnd, const TItem& item, uint64_t clusters) {
    uint32_t f = rnd.Chance(0.80) ? 1 : rnd.Chance(0.75) ? 2 : 3;
    if (item.ExtensionKind == TExtensionKind::SplitData) f = static_cast<uint32_t>(rnd.Between(2, 3));
    return static_cast<uint32_t>(std::min<uint64_t>(f, std::max<uint64_t>(clusters, 1)));
}

size_t NamesBytes(const TFileShape& s) {
    size_t n = FileNameAttributeBytes(s.Names.Name.size());
    if (!s.Names.ShortName.empty()) n += FileNameAttributeBytes(s.Names.ShortName.size());
    if (!s.LinkName.empty()) n += FileNameAttributeBytes(s.LinkName.size());
    return n;
}

// Must count the same optional parts as BaseBytesWithoutData, since each adds an entry to the
// list.
size_t AttributeListBytes(const TFileShape& s) {
    size_t entries =
        2 + (s.Names.ShortName.empty() ? 0 : 1) + (s.LinkName.empty() ? 0 : 1) + (s.ObjectId ? 1 : 0);
    size_t n = (entries + 2) * AttributeListEntryBytes(0);  // plus the two data extents
    for (const TNamedStream& st : s.Streams) n += AttributeListEntryBytes(st.Name.size());
    return ResidentAttributeBytes(0, n);
}

// Bytes of the base record without its unnamed data.
size_t BaseBytesWithoutData(const TFileShape& s, const TItem& item) {
    size_t used =
        RecordOverheadBytes(kRecordSize, kSectorSize) + ResidentAttributeBytes(0, ntfs::std_info::kSize) + NamesBytes(s);
    if (s.ObjectId) used += ResidentAttributeBytes(0, 16);
    for (const TNamedStream& st : s.Streams)
        used += st.Resident ? ResidentAttributeBytes(st.Name.size(), st.Size)
                            : NonResidentAttributeBytes(st.Name.size(), kMaxRunListBytes, false);
    if (item.ExtensionKind != TExtensionKind::None) used += AttributeListBytes(s);
    return used;
}

// Drops optional parts (streams, object id, then name length) until the base record fits.
void FitIntoRecord(TFileShape& s, const TItem& item) {
    // Room for a non-resident data attribute is kept even for small files, so one that turns out
    // not to fit inside can still be described here. Whole data in an extension record needs none.
    const size_t data = item.ExtensionKind == TExtensionKind::WholeData
                            ? 0
                            : NonResidentAttributeBytes(0, kMaxRunListBytes, true);
    // Streams go from the back of the sorted list, so "com.apple.ResourceFork" is dropped before
    // "Zone.Identifier". A name loses its front half, which keeps the extension at its end.
    while (BaseBytesWithoutData(s, item) + data > kRecordSize) {
        if (!s.Streams.empty())
            s.Streams.pop_back();
        else if (s.ObjectId)
            s.ObjectId = false;
        else
            s.Names.Name.erase(0, s.Names.Name.size() / 2);
    }
}

}  // namespace

TFolderShape MakeFolderShape(const TItem& item, uint64_t parentSeed) {
    TRandom rnd(item.Seed);
    TFolderShape s;
    s.Names = DrawNames(rnd, MakeFolderName(rnd, item.Depth, item.Index, parentSeed), item.Index);
    s.Times = DrawTimes(rnd);
    if (rnd.Chance(0.03)) s.Attributes |= kAttrHidden;
    if (rnd.Chance(0.01)) s.Attributes |= kAttrReadOnly;
    return s;
}

TFileShape MakeFileShape(const TItem& item, uint64_t parentSeed) {
    TRandom rnd(item.Seed);
    // Taken from the parent's seed, so files of one folder share a theme.
    const TFolderTheme theme = ThemeOf(parentSeed);
    // Names in records with a hard link or an extension stay short enough for all names to fit.
    const bool crowded = item.LinkFolder != kNoItem || item.ExtensionKind != TExtensionKind::None;
    TFileShape s;
    s.Names = DrawNames(rnd, MakeFileName(rnd, theme, item.Index, crowded ? 60 : 200), item.Index);
    // The link usually repeats the file's name. Otherwise a new one is made with the index moved
    // by 100000.
    if (item.LinkFolder != kNoItem)
        s.LinkName = rnd.Chance(0.7) ? s.Names.Name : MakeFileName(rnd, theme, item.Index + 100000, 60);
    s.Times = DrawTimes(rnd);
    s.Attributes = DrawAttributes(rnd, theme);
    s.Size = DrawSize(rnd, theme);
    s.ObjectId = rnd.Chance(0.05);
    DrawStreams(rnd, s.Streams);
    FitIntoRecord(s, item);
    // Measured after FitIntoRecord, which may have freed space. Adds the header of a resident data
    // attribute and a small margin.
    const size_t used = BaseBytesWithoutData(s, item) + ResidentAttributeBytes(0, 0) + kResidentMargin;
    // `used` is checked first because the unsigned subtraction would wrap. With 500 bytes used, up
    // to 524 bytes of data stay inside.
    s.Resident =
        item.ExtensionKind == TExtensionKind::None && used <= kRecordSize && s.Size <= kRecordSize - used;
    // Data described through an extension record needs at least two clusters to split. A smaller
    // size is replaced by 8,193 bytes or more, which is three clusters.
    if (item.ExtensionKind != TExtensionKind::None && s.Size < 2 * kClusterSize)
        s.Size = kClusterSize * rnd.Between(3, 400) - rnd.Below(kClusterSize);
    if (!s.Resident) {
        // Rounds up: 4,096 bytes take one cluster and 4,097 take two.
        const uint64_t clusters = (s.Size + kClusterSize - 1) / kClusterSize;
        s.Fragments = DrawFragments(rnd, item, clusters);
        s.Sparse = clusters >= 16 && item.ExtensionKind == TExtensionKind::None && rnd.Chance(0.003);
        if (s.Sparse) {
            s.Attributes |= kAttrSparse;
            // The allocator turns the middle piece into the hole, so there must be one piece on
            // either side.
            s.Fragments = 3;
        }
    }
    return s;
}

}  // namespace dorvale::bench
