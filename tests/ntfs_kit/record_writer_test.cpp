// FILE records as the kit writes them, read back at the offsets of the published NTFS layout
// written out here as numbers, so that a wrong name in ntfs_layout.h shows up too.
#include <gtest/gtest.h>

#include <vector>

#include "le_bytes.h"
#include "record_writer.h"

namespace dorvale::kit {
namespace {

// With R at 1024 and S at 512 a record spans two sectors, so its update sequence array holds three
// words: the number and the two words it displaces. The offsets 510 and 1022 in the tests below
// follow from these two sizes.
constexpr size_t R = 1024;
constexpr uint32_t S = 512;
constexpr uint16_t kUsn = 0x1234;

// One resident value of 480 bytes of 0xAB, which covers the first sector's end.
std::vector<uint8_t> SampleRecord(bool protect) {
    // Attributes start at 0x38, and the value follows 0x18 bytes of attribute header and 8 bytes
    // of padded name. It therefore fills bytes 88 to 567, and the sector end at 510 falls inside
    // it.
    std::vector<uint8_t> r(R);
    TRecordWriter w(r.data(), R, S);
    w.Header(7, 3, kFlagInUse | kFlagDirectory, FileRef(5, 2), 2, 0x99);
    const std::vector<uint8_t> value(480, 0xAB);
    EXPECT_EQ(w.AddResidentBytes(kAttrData, u"s", value.data(), value.size()), 0);
    // With `protect` true the sector ends hold the sequence number, as on disk; with false they
    // keep the record's own bytes, as after a reader's fix-up.
    EXPECT_TRUE(w.Finish(kUsn, protect));
    return r;
}

TEST(RecordWriter, HeaderFieldsWhereTheLayoutPutsThem) {
    const std::vector<uint8_t> r = SampleRecord(true);
    EXPECT_EQ(std::string(r.begin(), r.begin() + 4), "FILE");
    EXPECT_EQ(ReadU16(&r[0x04]), 0x30u);  // update sequence array after the header
    EXPECT_EQ(ReadU16(&r[0x06]), 3u);     // the number and one word per 512 bytes
    EXPECT_EQ(ReadU64(&r[0x08]), 0x99u);
    EXPECT_EQ(ReadU16(&r[0x10]), 3u);
    EXPECT_EQ(ReadU16(&r[0x12]), 2u);
    // The header's 0x30 bytes and the array's 6 end at 0x36, and the first attribute starts at the
    // next multiple of 8.
    EXPECT_EQ(ReadU16(&r[0x14]), 0x38u);
    EXPECT_EQ(ReadU16(&r[0x16]), 3u);
    // This comes to 24 + 8 + 480 = 512. With 0x38 before it and 8 bytes for the end marker after
    // it, the used size expected below is 576.
    const size_t attribute = 0x38, length = 0x18 + 8 + 480;  // header, the name padded, the value
    EXPECT_EQ(ReadU32(&r[0x18]), attribute + length + 8);
    EXPECT_EQ(ReadU32(&r[0x1C]), R);
    EXPECT_EQ(ReadU64(&r[0x20]), FileRef(5, 2));
    EXPECT_EQ(ReadU16(&r[0x28]), 1u);
    EXPECT_EQ(ReadU32(&r[0x2C]), 7u);

    EXPECT_EQ(ReadU32(&r[attribute + 0x00]), kAttrData);
    EXPECT_EQ(ReadU32(&r[attribute + 0x04]), length);
    EXPECT_EQ(r[attribute + 0x08], 0);
    EXPECT_EQ(r[attribute + 0x09], 1);
    EXPECT_EQ(ReadU16(&r[attribute + 0x0A]), 0x18u);
    EXPECT_EQ(ReadU16(&r[attribute + 0x18]), u's');
    EXPECT_EQ(ReadU32(&r[attribute + 0x10]), 480u);
    // The two bytes of the name end at 0x1A, and the value starts at the next multiple of 8.
    EXPECT_EQ(ReadU16(&r[attribute + 0x14]), 0x20u);
    EXPECT_EQ(ReadU32(&r[attribute + length]), 0xFFFFFFFFu);
}

TEST(RecordWriter, UpdateSequenceKeepsTheSectorEnds) {
    const std::vector<uint8_t> disk = SampleRecord(true);
    const std::vector<uint8_t> fixedUp = SampleRecord(false);
    // The array is the same in both forms, since the number and the displaced words are kept there
    // whether or not the sector ends were overwritten.
    for (const auto* r : {&disk, &fixedUp}) {
        EXPECT_EQ(ReadU16(&(*r)[0x30]), kUsn);
        EXPECT_EQ(ReadU16(&(*r)[0x32]), 0xABABu);  // the first sector's end, inside the value
        EXPECT_EQ(ReadU16(&(*r)[0x34]), 0u);       // the second's, past the attributes
    }
    // These are the last two bytes of each 512-byte sector.
    EXPECT_EQ(ReadU16(&disk[510]), kUsn);
    EXPECT_EQ(ReadU16(&disk[1022]), kUsn);
    EXPECT_EQ(ReadU16(&fixedUp[510]), 0xABABu);
    EXPECT_EQ(ReadU16(&fixedUp[1022]), 0u);
}

TEST(RecordWriter, FullRecordRefusesMoreAndDoesNotFinish) {
    std::vector<uint8_t> r(R);
    TRecordWriter w(r.data(), R, S);
    w.Header(1, 1, kFlagInUse, 0, 1, 0);
    const std::vector<uint8_t> lie = {0x80, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};  // claims 2 GiB
    EXPECT_EQ(w.AddRaw(lie), 0);
    EXPECT_EQ(std::vector<uint8_t>(r.begin() + 0x38, r.begin() + 0x40), lie) << "raw bytes stay as given";
    // That is 1024 - 56 - 8 - 8 = 952 bytes, the last 8 being held back for the end marker.
    const size_t room = R - 0x38 - lie.size() - 8;
    uint8_t* value = nullptr;
    // An attribute with a 0x18-byte header could carry 928 bytes here; 929 is the smallest value
    // that no longer fits.
    EXPECT_EQ(w.AddResident(kAttrData, {}, room - 0x18 + 1, value), -1);
    EXPECT_TRUE(w.Overflowed());
    // These 8 bytes would fit in the room left, so the refusal shows that an overflow sticks to
    // the writer.
    EXPECT_EQ(w.AddRaw(lie), -1);
    EXPECT_FALSE(w.Finish(kUsn));
}

TEST(RecordWriter, RecordFilledToTheEndMarker) {
    std::vector<uint8_t> r(R);
    TRecordWriter w(r.data(), R, S);
    w.Header(1, 1, kFlagInUse, 0, 1, 0);
    uint8_t* value = nullptr;
    // The value takes 1024 - 56 - 8 - 24 = 936 bytes, which puts the end marker at 1016 and the
    // used size at exactly 1024.
    EXPECT_EQ(w.AddResident(kAttrData, {}, R - 0x38 - 8 - 0x18, value), 0);
    EXPECT_TRUE(w.Finish(kUsn));
    EXPECT_EQ(ReadU32(&r[0x18]), R);
    // The marker's four bytes end at 1019, so a sequence number at 1022 does not touch them.
    EXPECT_EQ(ReadU32(&r[R - 8]), 0xFFFFFFFFu);
}

TEST(AttributeValues, FileNameAndListEntryFields) {
    std::vector<uint8_t> name(0x42 + 4);
    TFileNameValue fn;
    fn.ParentRef = FileRef(5, 5);
    fn.Name = u"ab";
    fn.Namespace = kNamespaceDos;
    fn.RealSize = 77;
    // The four numbers are the times, eight bytes each from 0x08 on, so the second one is read
    // back at 0x10.
    WriteFileName(name.data(), fn, {1, 2, 3, 4});
    EXPECT_EQ(ReadU64(&name[0x00]), FileRef(5, 5));
    EXPECT_EQ(ReadU64(&name[0x10]), 2u);
    EXPECT_EQ(ReadU64(&name[0x30]), 77u);
    // The length counts UTF-16 units, so "ab" gives 2 although it takes four bytes.
    EXPECT_EQ(name[0x40], 2);
    EXPECT_EQ(name[0x41], 2);
    EXPECT_EQ(ReadU16(&name[0x42]), u'a');
    EXPECT_EQ(ReadU16(&name[0x44]), u'b');

    std::vector<uint8_t> entry(AttributeListEntryBytes(2));
    // A name of two units ends at 0x1A + 4 = 0x1E, and the entry is padded to a multiple of 8.
    ASSERT_EQ(entry.size(), 0x20u);
    EXPECT_EQ(WriteAttributeListEntry(entry.data(), {kAttrData, 9, FileRef(40, 1), 3, u"ab"}), 0x20u);
    EXPECT_EQ(ReadU32(&entry[0x00]), kAttrData);
    EXPECT_EQ(ReadU16(&entry[0x04]), 0x20u);
    EXPECT_EQ(entry[0x06], 2);
    EXPECT_EQ(entry[0x07], 0x1A);
    EXPECT_EQ(ReadU64(&entry[0x08]), 9u);
    EXPECT_EQ(ReadU64(&entry[0x10]), FileRef(40, 1));
    EXPECT_EQ(ReadU16(&entry[0x18]), 3u);
    EXPECT_EQ(ReadU16(&entry[0x1A]), u'a');
}

}  // namespace
}  // namespace dorvale::kit
