// Records whose offsets and lengths lie. Each is decoded from a buffer of exactly R bytes, so
// the sanitizer build reports any read outside the record.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "decode_support.h"
#include "le_bytes.h"
#include "ntfs_layout.h"

namespace dorvale::test {
namespace {

namespace rec = ntfs::record;
namespace hdr = ntfs::attribute;
namespace res = ntfs::resident;
namespace nonres = ntfs::nonresident;
namespace fname = ntfs::file_name;
namespace entry = ntfs::list_entry;

// Attribute indexes of the victim record.
enum { kSi, kList, kName, kData, kStream };

// The attributes must be added in the order of the enum above, because AttributeOffset finds them
// by position. The attribute list refers to record 40, the same number the test below passes to
// Decode.
TRecordBuilder Victim(uint32_t R) {
    TRecordBuilder b(R);
    b.StandardInfo(Ticks(2022, 2, 2))
        .AttributeList({{kTypeStandardInfo, Ref(40)}, {kTypeFileName, Ref(40)}, {kTypeData, Ref(40)}})
        .FileName(Ref(5, 5), u"victim.txt")
        .NonResidentData(3 * 4096, {{3, 1000}})
        .ResidentData(4, u"s");
    return b;
}

// One lie: Lie overwrites bytes of a finished record in place, taking attribute positions from the
// builder and the record size from R. UsaOnly marks lies that stop mattering once the caller says
// the fixups are already done.
struct THostileCase {
    const char* What;
    std::function<void(std::vector<uint8_t>& r, const TRecordBuilder& b, uint32_t R)> Lie;
    bool Ok;  // whether the record still decodes (the walk may stop early instead)
    bool UsaOnly = false;  // a lie that only the fixups read
};

// Gives an offset from the start of the record. To reach into an attribute's value, callers add
// the header size to the field, as in res::kHeaderSize + fname::kNameLength.
size_t At(const TRecordBuilder& b, int attribute, size_t field) { return b.AttributeOffset(attribute) + field; }

// Ok is true where the record must still decode although the damaged part is cut off or ignored,
// and false where decoding must refuse it. In the run list cases the header byte holds two sizes:
// 0x88 announces eight length bytes and eight offset bytes, while 0x19 announces nine length
// bytes, more than a 64-bit count can hold.
const THostileCase kCases[] = {
    {"first attribute at R", [](auto& r, auto&, uint32_t R) { WriteU16(&r[rec::kFirstAttribute], static_cast<uint16_t>(R)); }, false},
    {"first attribute 2 bytes before R", [](auto& r, auto&, uint32_t R) { WriteU16(&r[rec::kFirstAttribute], static_cast<uint16_t>(R - 2)); }, false},
    {"first attribute far beyond R", [](auto& r, auto&, uint32_t) { WriteU16(&r[rec::kFirstAttribute], 0xFFFF); }, false},
    {"update sequence array beyond R", [](auto& r, auto&, uint32_t) { WriteU16(&r[rec::kUsaOffset], 0xFFF8); }, false, true},
    {"update sequence array ends beyond R", [](auto& r, auto&, uint32_t R) { WriteU16(&r[rec::kUsaOffset], static_cast<uint16_t>(R - 3)); }, false, true},
    {"update sequence count huge", [](auto& r, auto&, uint32_t) { WriteU16(&r[rec::kUsaCount], 0xFFFF); }, true},
    {"attribute length zero", [](auto& r, auto& b, uint32_t) { WriteU32(&r[At(b, kName, hdr::kLength)], 0); }, true},
    {"attribute length beyond R", [](auto& r, auto& b, uint32_t) { WriteU32(&r[At(b, kName, hdr::kLength)], 0x7FFFFFF0); }, true},
    {"attribute length ending at R", [](auto& r, auto& b, uint32_t R) {
         // The name attribute now ends exactly at R and swallows those behind it. This end is
         // still legal, but the walk must not look for another header at R, where the buffer
         // stops.
         WriteU32(&r[At(b, kName, hdr::kLength)], static_cast<uint32_t>(R - b.AttributeOffset(kName))); }, true},
    {"attribute length below its header", [](auto& r, auto& b, uint32_t) { WriteU32(&r[At(b, kName, hdr::kLength)], 8); }, false},
    {"attribute list entry would wrap the walk", [](auto& r, auto& b, uint32_t) { WriteU32(&r[At(b, kList, hdr::kLength)], 0xFFFFFFF8); }, true},
    {"resident value beyond its attribute", [](auto& r, auto& b, uint32_t) { WriteU32(&r[At(b, kName, res::kValueLength)], 0x400); }, false},
    {"resident value length huge", [](auto& r, auto& b, uint32_t) { WriteU32(&r[At(b, kName, res::kValueLength)], 0xFFFFFFFF); }, false},
    {"resident value offset huge", [](auto& r, auto& b, uint32_t) { WriteU16(&r[At(b, kName, res::kValueOffset)], 0xFFFF); }, false},
    {"standard information too short", [](auto& r, auto& b, uint32_t) { WriteU32(&r[At(b, kSi, res::kValueLength)], 0x10); }, false},
    {"name longer than its value", [](auto& r, auto& b, uint32_t) { r[At(b, kName, res::kHeaderSize + fname::kNameLength)] = 255; }, false},
    {"file name value shorter than its header", [](auto& r, auto& b, uint32_t) { WriteU32(&r[At(b, kName, res::kValueLength)], 0x30); }, false},
    {"run list offset beyond the attribute", [](auto& r, auto& b, uint32_t) { WriteU16(&r[At(b, kData, nonres::kRunListOffset)], 0x400); }, false},
    {"run list offset at the attribute's end", [](auto& r, auto& b, uint32_t) {
         // The offset equals the attribute's own length, so it points one past its last byte and
         // leaves an empty run list. That still decodes, unlike the case above it, whose offset
         // lies further out.
         WriteU16(&r[At(b, kData, nonres::kRunListOffset)], static_cast<uint16_t>(ReadU32(&r[At(b, kData, hdr::kLength)]))); }, true},
    {"run header claims bytes beyond the attribute", [](auto& r, auto& b, uint32_t) { r[At(b, kData, nonres::kHeaderSize)] = 0x88; }, false},
    {"run length of nine bytes", [](auto& r, auto& b, uint32_t) { r[At(b, kData, nonres::kHeaderSize)] = 0x19; }, false},
    {"non-resident flag on a short attribute", [](auto& r, auto& b, uint32_t) { r[At(b, kStream, hdr::kNonResident)] = 1; }, false},
    {"attribute list entry of length zero", [](auto& r, auto& b, uint32_t) { WriteU16(&r[At(b, kList, res::kHeaderSize + entry::kLength)], 0); }, true},
    {"attribute list entry longer than the list", [](auto& r, auto& b, uint32_t) { WriteU16(&r[At(b, kList, res::kHeaderSize + entry::kLength)], 0x7FFF); }, true},
    {"attribute list cut inside an entry", [](auto& r, auto& b, uint32_t) { WriteU32(&r[At(b, kList, res::kValueLength)], 0x28); }, false},
    {"attribute list marked non-resident", [](auto& r, auto& b, uint32_t) { r[At(b, kList, hdr::kNonResident)] = 1; }, true},
    {"named stream's value beyond the record", [](auto& r, auto& b, uint32_t) { WriteU32(&r[At(b, kStream, res::kValueLength)], 0xFFFF); }, true},
};

// Runs each lie on both record sizes, once with the fixups still to be applied and once with the
// record declared fixed up.
TEST(HostileRecords, LyingOffsetsAndLengthsStayInsideTheRecord) {
    for (uint32_t R : {1024u, 4096u}) {
        auto s = GeometryOnly(R);
        const TRecordBuilder b = Victim(R);
        // The undamaged record has to decode first, or the refusals expected below would prove
        // nothing about the lies.
        ASSERT_TRUE(Decode(*s, b.Build()).Ok);
        for (const THostileCase& c : kCases) {
            // Built anew for each case, so that one lie does not add to the next.
            std::vector<uint8_t> record = b.BuildFixedUp();
            c.Lie(record, b, R);
            for (bool fixedUp : {false, true}) {
                TDecoded d = Decode(*s, record, 40, true, false, fixedUp);
                // For a UsaOnly case such as "update sequence array beyond R", Ok is false: the
                // first pass expects false, and the fixed-up pass expects false || (true && true),
                // which is true.
                EXPECT_EQ(d.Ok, c.Ok || (fixedUp && c.UsaOnly)) << c.What << ", R=" << R << (fixedUp ? ", fixed up" : "");
                // Checked whether or not the record decoded: NTFS keeps a name's length in one
                // byte, so 255 is the limit even after a refusal.
                EXPECT_LE(d.Rec.FilenameLen, 255);
            }
        }
    }
}

// Random damage to valid records of every kind the builder makes; nothing may read outside
// the record or fail in any other way than a false result.
TEST(HostileRecords, RandomDamageNeverReadsOutside) {
    // The fixed seed gives the same sequence on each run of a build, so a failing iteration can be
    // repeated.
    std::mt19937 rng(20240229);
    for (uint32_t R : {1024u, 4096u}) {
        auto s = GeometryOnly(R);
        // The seeds cover the full victim, a folder with a long and a DOS name, an extension
        // record with several runs, and a file with two parents. Their size must be R, since the
        // damage below is placed at rng() % R.
        const std::vector<std::vector<uint8_t>> seeds = {
            Victim(R).Build(),
            TRecordBuilder(R).Folder().StandardInfo(1).FileName(Ref(5, 5), u"dir").FileName(Ref(5, 5), u"DIR~1", kDos).Build(),
            TRecordBuilder(R).Base(Ref(41)).NonResidentData(1 << 20, {{1, 5}, {2, 0, true}, {250, -3}}).Build(),
            TRecordBuilder(R).FileName(Ref(30), u"a").FileName(Ref(31), u"b").ResidentData(100).Build(),
        };
        for (int i = 0; i < 4000; ++i) {
            std::vector<uint8_t> r = seeds[rng() % seeds.size()];
            // One to eight changes: few enough that many offsets stay intact and the decoder gets
            // past its first checks.
            const int flips = 1 + static_cast<int>(rng() % 8);
            for (int f = 0; f < flips; ++f) {
                const size_t at = rng() % R;
                // Besides random bytes, 0xFF and 0 are used on purpose, as they push lengths and
                // offsets towards their extremes.
                switch (rng() % 3) {
                    case 0: r[at] = static_cast<uint8_t>(rng()); break;
                    case 1: r[at] = 0xFF; break;
                    default: r[at] = 0; break;
                }
            }
            // The number varies from 40 to 42, so it sometimes equals the 40 in the victim's
            // attribute list or the 41 that the extension record names as its base.
            TDecoded d = Decode(*s, r, 40 + rng() % 3, rng() % 2, rng() % 2, rng() % 2);
            if (d.Ok) {
                // A refused record is not looked at further. An accepted one must have either no
                // name or a name with its terminator right behind the last unit, and each link
                // must carry a name.
                ASSERT_TRUE(d.Rec.FilenameLen == 0 || d.Rec.Filename[d.Rec.FilenameLen] == 0);
                for (const TMFT_RECORD& link : d.Links) ASSERT_GT(link.FilenameLen, 0);
            }
        }
    }
}

}  // namespace
}  // namespace dorvale::test
