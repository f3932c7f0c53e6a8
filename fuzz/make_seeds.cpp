// Writes the fuzz targets' seed inputs, built with the test record builder (the ncdu exports
// are text in the style ncdu and gdu write; the snapshots keep the results of a dump seed, of
// the ncdu seed and of a small folder walked in OUTDIR):
//   make_seeds OUTDIR   ->  OUTDIR/record/*, OUTDIR/dump/*, OUTDIR/volume/*, OUTDIR/ncdu/*,
//                           OUTDIR/snapshot/*
#include <zstd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dump_image.h"
#include "memory_source.h"
#include "ntfs_files.h"
#include "ntfs_layout.h"
#include "record_builder.h"
#include "snapshot.h"
#include "snapshot_codec.h"
#include "volume_builder.h"

using namespace dorvale;
using namespace dorvale::test;

namespace {

// Creates the folder on demand and replaces a file of the same name left by an earlier run.
void Write(const std::filesystem::path& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Puts in front the byte from which the volume and snapshot targets choose how to treat the rest.
// The bytes are taken by value, so main can give one image two modes.
std::vector<uint8_t> WithMode(uint8_t mode, std::vector<uint8_t> record) {
    record.insert(record.begin(), mode);
    return record;
}

// Four shapes for record size R: a file with three names and two data streams, a folder, a file
// whose attribute list points to records 41 and 42, and an extension of record 40. The first
// file's run lengths 10, 5 and 10 make 25 clusters, which at 4096 bytes hold 102400 bytes, enough
// for its 100000.
std::vector<std::vector<uint8_t>> Records(uint32_t R) {
    return {
        TRecordBuilder(R).StandardInfo(Ticks(2020, 2, 2), 0x20).FileName(Ref(5, 5), u"Long File Name.txt")
            .FileName(Ref(5, 5), u"LONGFI~1.TXT", kDos).FileName(Ref(30), u"link.txt")
            .NonResidentData(100000, {{10, 1000}, {5, 0, true}, {10, -300}}).ResidentData(9, u"ads").Build(),
        TRecordBuilder(R).Folder().StandardInfo(0).FileName(Ref(5, 5), u".").Build(),
        TRecordBuilder(R).StandardInfo(1).AttributeList({{kTypeFileName, Ref(41)}, {kTypeData, Ref(42)}})
            .ResidentData(0).Build(),
        TRecordBuilder(R).Base(Ref(40)).FileName(Ref(31), u"spilled").NonResidentData(4096, {{1, 5}}).Build(),
    };
}

// System records, a folder, files, hard links and an extension that precedes its base.
TMftImage SmallVolumeRecords(uint32_t R, uint32_t C) {
    TMftImage mft(R);
    mft.Put(16, TRecordBuilder(R).Folder().StandardInfo(Ticks(2021, 1, 1)).FileName(Ref(5, 5), u"dir").Build());
    mft.Put(17, TRecordBuilder(R).StandardInfo(Ticks(2021, 1, 2)).FileName(Ref(16), u"a.txt")
                    .FileName(Ref(5, 5), u"a-link.txt").NonResidentData(5000, {{2, 300}}).Build());
    // Holds the data of record 20 but has the lower number, so a reader going upwards through the
    // table meets these runs before the base they belong to.
    mft.Put(18, TRecordBuilder(R).Base(Ref(20)).NonResidentData(8192, {{2, 400}}).Build());
    // Its parent, record 21, also comes later in the table, so the folder is still unknown when
    // the file is met.
    mft.Put(19, TRecordBuilder(R).StandardInfo(0).FileName(Ref(21), u"early.txt").ResidentData(3).Build());
    // The list sends the reader to record 18 for the data, while the name stays in this record,
    // 20.
    mft.Put(20, TRecordBuilder(R).StandardInfo(1).AttributeList({{kTypeFileName, Ref(20)}, {kTypeData, Ref(18)}})
                    .FileName(Ref(16), u"split.bin").Build());
    mft.Put(21, TRecordBuilder(R).Folder().StandardInfo(1).FileName(Ref(16), u"late").Build());
    PutSystemRecords(mft, {C});
    return mft;
}

// The root names record 0 as its parent; the callers mark record 0 a folder. Linking both
// would close a parent cycle through the root.
TMftImage RootUnderRecordZero(uint32_t R, uint32_t C) {
    TMftImage mft = SmallVolumeRecords(R, C);
    mft.Put(5, TRecordBuilder(R).Folder().StandardInfo(Ticks(2020, 1, 1)).FileName(Ref(0), u".").Build());
    return mft;
}

constexpr size_t kFlagsOffset = ntfs::record::kFlags;

std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// ncdu writes every name of a file with its inode; gdu only the second and later ones.
const std::string kNcduSeed =
    "[1,2,{\"progname\":\"ncdu\",\"progver\":\"1.18\",\"timestamp\":1700000000},\n"
    "[{\"name\":\"/srv/data\",\"asize\":4096,\"dsize\":4096,\"dev\":64768},\n"
    "{\"name\":\"bad\xffname\",\"asize\":1,\"dsize\":4096},\n"
    "{\"name\":\"q\\\"u\\\\o\\te\\u00e9\\ud83d\\ude00\",\"asize\":4,\"dsize\":4096},\n"
    "[{\"name\":\"a\",\"asize\":4096,\"dsize\":4096,\"read_error\":true},\n"
    "{\"name\":\"f1\",\"asize\":5,\"dsize\":4096,\"ino\":77,\"hlnkc\":true,\"nlink\":2},\n"
    "[{\"name\":\"b\",\"dev\":2049},{\"name\":\"f1link\",\"asize\":5,\"dsize\":4096,"
    "\"ino\":77,\"hlnkc\":true,\"nlink\":2}]],\n"
    "{\"name\":\"sparse\",\"asize\":10485760},\n"
    "{\"name\":\"skipped\",\"excluded\":\"pattern\"}]]\n";

// The first seed is the text that main also turns into a snapshot. The extended one adds a
// negative time, entries without sizes and a nested value under a key x.
void WriteNcduSeeds(const std::filesystem::path& dir) {
    Write(dir, "ncdu", Text(kNcduSeed));
    Write(dir, "ncdu-extended", Text("[1,2,{\"progname\":\"ncdu\"},[{\"name\":\"/\",\"uid\":0,\"gid\":0,\"mode\":16877,"
                                     "\"mtime\":1600000000},{\"name\":\"link\",\"asize\":1,\"mode\":41471,"
                                     "\"notreg\":true,\"mtime\":-1},{\"name\":\"ro\",\"mode\":33060,"
                                     "\"x\":[null,true,false,{\"y\":1.5e-3}]}]]"));
    Write(dir, "gdu", Text("[1,2,{\"progname\":\"gdu\",\"progver\":\"5.22.0\",\"timestamp\":1700000000},\n"
                           "[{\"name\":\"/tmp/t\",\"mtime\":1700000000},\n"
                           "[{\"name\":\"a\",\"mtime\":1700000000},\n"
                           "{\"name\":\"f1\",\"asize\":5,\"dsize\":4096,\"mtime\":1700000000},\n"
                           "{\"name\":\"f1link\",\"asize\":5,\"dsize\":4096,\"mtime\":1700000000,\"ino\":9,"
                           "\"hlnkc\":true}],\n"
                           "[{\"name\":\"d\\ufffd\",\"mtime\":1700000000}\n]]]\n"));
}

// A snapshot's description and columns uncompressed, as the snapshot target's second form takes them.
bool Unsealed(const std::string& file, std::vector<uint8_t>& out) {
    const auto* head = reinterpret_cast<const uint8_t*>(file.data());
    // The first frame's compressed length follows the magic and the four version bytes, where the
    // snapshot target's Seal writes it too. What comes after that frame, up to the file's end, is
    // the second one.
    const uint32_t described = snapshot::GetU32(head + sizeof snapshot::kMagic + 4);
    std::vector<uint8_t> parts(4);
    for (const std::string_view frame : {std::string_view(file).substr(snapshot::kHeadSize, described),
                                         std::string_view(file).substr(snapshot::kHeadSize + described)}) {
        const unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
        if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN) return false;
        // An index, since resize may move the storage and leave an earlier pointer dangling.
        const size_t at = parts.size();
        parts.resize(at + size);
        // A zstd error code also comes back as a size_t that differs from the expected size, so
        // one comparison catches errors and short output.
        if (ZSTD_decompress(parts.data() + at, size, frame.data(), frame.size()) != size) return false;
        // Low byte first, as the snapshot target reads it: a description of 300 bytes is stored as
        // 44, 1, 0, 0.
        if (at == 4)
            for (int i = 0; i < 4; ++i) parts[i] = static_cast<uint8_t>(size >> (8 * i));
    }
    // Handed over only when both frames have been unpacked, so a failure leaves the caller's
    // vector as it was.
    out = std::move(parts);
    return true;
}

// Keeps the result of `s` in both forms of the snapshot target's seeds.
bool WriteSnapshotSeeds(const std::filesystem::path& dir, const std::string& name, TNTFS_FILES& s) {
    s.ProcessMFTRecords();
    if (s.WasError) return std::fprintf(stderr, "%s: %s\n", name.c_str(), s.ErrorMEssage.c_str()), false;
    s.CalculateDirSizes(true);
    s.SortTreeSizeOrder();
    TSnapshotInfo info;
    info.Target = "/seed/" + name;
    // A constant instead of the clock, so this field is the same on every run.
    info.ScanTimeMs = 1797840000000;
    info.Traits = s.Traits();
    std::string file, error;
    std::vector<uint8_t> parts;
    // Both forms have to be ready before the first Write, so a failure here writes neither file of
    // the pair.
    if (!EncodeSnapshot(s.Table(), info, file, error) || !Unsealed(file, parts))
        return std::fprintf(stderr, "%s: cannot keep the result %s\n", name.c_str(), error.c_str()), false;
    Write(dir, name, WithMode(0, {file.begin(), file.end()}));
    Write(dir, name + "-open", WithMode(1, parts));
    return true;
}

// A folder with a subfolder, a file with two names and a symbolic link, for a walked result.
std::filesystem::path PlantTree(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    // Clears what an earlier run left, since creating the hard link or the symbolic link over an
    // existing name would throw.
    fs::remove_all(root);
    fs::create_directories(root / "sub");
    // The temporary stream closes at the end of the statement, so the 5000 bytes are in the file
    // before it is linked and walked.
    std::ofstream(root / "sub" / "data.bin", std::ios::binary) << std::string(5000, 'x');
    std::ofstream(root / "note.txt") << "kept";
    fs::create_hard_link(root / "sub" / "data.bin", root / "data-link.bin");
    // The target is relative to the link's own folder, so it leads to the planted sub wherever
    // OUTDIR lies.
    fs::create_symlink("sub", root / "to-sub");
    return root;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds OUTDIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    int n = 0;
    // The counter runs on across both sizes: seed0 to seed3 hold 1024-byte records with mode 0,
    // seed4 to seed7 hold 4096-byte ones with mode 1.
    for (uint32_t R : {1024u, 4096u})
        for (const auto& r : Records(R)) Write(out / "record", "seed" + std::to_string(n++), WithMode(R == 4096, r));

    const TMftImage mft = SmallVolumeRecords(1024, 4096);
    Write(out / "dump", "with-trailer", MakeDump(mft, 4096));
    Write(out / "dump", "raw-copy", MakeDump(mft, std::nullopt));
    Write(out / "dump", "records-4096", MakeDump(SmallVolumeRecords(4096, 65536), 65536));
    std::vector<uint8_t> cycleDump = MakeDump(RootUnderRecordZero(1024, 4096), 4096);
    cycleDump[kFlagsOffset] |= kFlagFolder;  // record 0 comes first
    Write(out / "dump", "root-cycle", cycleDump);

    TVolumeLayout layout;
    layout.C = 512;
    // The runs hold 21 and 43 clusters of 512 bytes. Record 10 starts at byte 10240 of the MFT,
    // which is its cluster 20 and the last of the first run, so its second half lies at the start
    // of the second run, cluster 40 of the volume.
    layout.MftExtents = {{4, 21}, {40, 43}};  // record 10 straddles the two runs
    std::vector<uint8_t> image = BuildVolumeImage(layout, SmallVolumeRecords(1024, 512));
    // The second run covers clusters 40 to 82, so a cut after 84 clusters, or 43008 bytes, leaves
    // the MFT whole.
    image.resize(84 * 512);  // keep the MFT, leave the $UpCase data out: seeds stay small
    Write(out / "volume", "plain", WithMode(0, image));
    Write(out / "volume", "record-query", WithMode(1, image));
    std::vector<uint8_t> cycleImage = BuildVolumeImage(layout, RootUnderRecordZero(1024, 512));
    // Unlike in the dump, record 0 is not at the start of a volume, so its offset is first mapped
    // through the layout.
    cycleImage[MftByteOnVolume(layout, kFlagsOffset)] |= kFlagFolder;
    cycleImage.resize(84 * 512);
    Write(out / "volume", "root-cycle", WithMode(0, cycleImage));

    WriteNcduSeeds(out / "ncdu");

    std::string error;
    auto dump = TNTFS_FILES::CreateDump(std::make_unique<TMemorySource>(MakeDump(mft, 4096)), "seed.MFT", error);
    auto ncdu = TNTFS_FILES::CreateNcdu(std::make_unique<TMemorySource>(Text(kNcduSeed)), "seed.json");
    auto walk = TNTFS_FILES::CreateSlow(PlantTree(out / "walked").string());
    // Evaluated left to right and stopped at the first failure, so a null dump is never
    // dereferenced and later snapshots are not written.
    const bool kept = dump && WriteSnapshotSeeds(out / "snapshot", "dump", *dump) &&
                      WriteSnapshotSeeds(out / "snapshot", "ncdu", *ncdu) &&
                      WriteSnapshotSeeds(out / "snapshot", "walk", *walk);
    return kept ? 0 : 1;
}
