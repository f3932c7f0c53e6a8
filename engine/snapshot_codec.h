// The snapshot's byte codec: the file's head, LEB128 numbers, zigzag differences and names as
// generalised UTF-8 (lone surrogates kept, so every UTF-16 name returns exactly). Pure.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace dorvale::snapshot {

// The file: kMagic, the format version and the length of the description's frame (u32 LE
// each), the description (what the snapshot says of its scan: entries, flags, separator, root
// name, target, time; from format 2 on the NTFS volume's serial number) as one zstd frame,
// then the columns (snapshot_columns.h) as another; both frames carry their checksums.
constexpr char kMagic[8] = {'D', 'O', 'R', 'V', 'S', 'N', 'A', 'P'};
constexpr size_t kHeadSize = sizeof kMagic + 8;
constexpr uint32_t kFormatVersion = 2;
constexpr uint32_t kFirstWithSerial = 2;
// A root name and a target path; far less in practice.
constexpr uint32_t kMaxDescriptionBytes = 1 << 20;

// Entry flags.
constexpr uint8_t kFolder = 0x01;
constexpr uint8_t kCountedElsewhere = 0x02;  // another name of a file whose sizes count once
constexpr uint8_t kWalkedLink = 0x04;        // a walked file with several names: its link count follows
constexpr uint8_t kHasIdentity = 0x08;

// Result flags.
constexpr uint8_t kNumberedByRecord = 0x01;  // an MFT result: record numbers are the identities
constexpr uint8_t kPosixNames = 0x02;

inline void PutNumber(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

inline uint64_t Zigzag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
inline int64_t Unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

void PutName(std::string& out, std::u16string_view name);

inline void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
inline uint32_t GetU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Reads one column front to back; any read past its end or a malformed value sets Bad and
// yields zeros, so a damaged snapshot is found once, after the reads.
class TColumnReader {
public:
    TColumnReader() = default;
    explicit TColumnReader(std::string_view bytes) : FBytes(bytes) {}
    uint64_t Number();
    uint8_t Byte() {
        if (FPos >= FBytes.size()) return Bad = true, 0;
        return static_cast<uint8_t>(FBytes[FPos++]);
    }
    std::string_view Take(size_t n);
    // Appends the name of `bytes` generalised-UTF-8 bytes; false when they are not.
    bool Name(size_t bytes, std::u16string& out);
    bool AtEnd() const { return FPos == FBytes.size(); }
    size_t Size() const { return FBytes.size(); }
    bool Bad = false;

private:
    std::string_view FBytes;
    size_t FPos = 0;
};

}  // namespace dorvale::snapshot
