/*
 * Converts names between UTF-16 and a UTF-8 form that also admits lone surrogates, and decodes the
 * numbers and byte runs around them. PutName appends to a string; TColumnReader moves one position
 * forward through a column. Number and Take report trouble through the sticky Bad flag, so callers
 * can check after a series of reads, while Name also returns its verdict.
 */
#include "snapshot_codec.h"

namespace dorvale::snapshot {

namespace {

bool IsHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

}  // namespace

void PutName(std::string& out, std::u16string_view name) {
    for (size_t i = 0; i < name.size(); ++i) {
        uint32_t c = name[i];
        // Only a high unit directly followed by a low one is joined, consuming both: D83D DE00
        // becomes 0x1F600, written F0 9F 98 80. A lone surrogate falls through to the three-byte
        // form.
        if (IsHigh(name[i]) && i + 1 < name.size() && IsLow(name[i + 1]))
            c = 0x10000 + ((c - 0xD800) << 10) + (name[++i] - 0xDC00);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

uint64_t TColumnReader::Number() {
    uint64_t v = 0;
    // Seven bits per byte, lowest first: AC 02 gives 44 + (2 << 7) = 300. Ten bytes are the limit;
    // if the tenth still has its top bit set, the value is malformed.
    for (int shift = 0; shift < 64; shift += 7) {
        const uint8_t b = Byte();
        // Byte yields 0 at the end, which would otherwise pass for a final byte.
        if (Bad) return 0;
        v |= static_cast<uint64_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) return v;
    }
    Bad = true;
    return 0;
}

std::string_view TColumnReader::Take(size_t n) {
    // Compared with what remains, because FPos + n could wrap for a huge n.
    if (n > FBytes.size() - FPos) return Bad = true, std::string_view();
    const std::string_view part = FBytes.substr(FPos, n);
    FPos += n;
    return part;
}

bool TColumnReader::Name(size_t bytes, std::u16string& out) {
    const std::string_view s = Take(bytes);
    if (Bad) return false;
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = static_cast<uint8_t>(s[i]);
        const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        if ((b >= 0x80 && b < 0xC0) || b >= 0xF8 || i + extra >= s.size()) return false;
        // The mask strips the length marker: for E2 82 AC, extra is 2 and the mask 0x0F, leaving
        // 2, and the loop builds 0x20AC.
        uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const uint8_t t = static_cast<uint8_t>(s[i + k]);
            // On failure, units already decoded stay in out.
            if ((t & 0xC0) != 0x80) return false;
            c = c << 6 | (t & 0x3F);
        }
        i += extra + 1;
        if (c >= 0x110000) return false;
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return true;
}

}  // namespace dorvale::snapshot
