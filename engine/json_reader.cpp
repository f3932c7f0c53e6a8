/*
 * Bytes come from the source through one buffer that Peek refills when it is used up, and Next
 * consumes them while keeping the line and column. The token readers build on these two. SkipSpace
 * stores the start of each token in FToken, so Fail reports where the token began rather than
 * where reading stopped. The caller decides which token it expects next; only SkipValue finds its
 * own way, by looking at the first byte of each token.
 */
#include "json_reader.h"

#include <cerrno>

#include "platform/byte_source.h"
#include "platform/names.h"

namespace dorvale {

namespace {

constexpr size_t kBufferSize = 1 << 16;
// Skipped strings are still decoded; a bound keeps hostile ones from filling memory.
constexpr size_t kSkippedStringLimit = 1 << 20;

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

int HexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Shown(int c) {
    if (c == TJsonReader::kEnd) return "the end of the file";
    if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
    static const char kHex[] = "0123456789abcdef";
    // Here c is a byte from 0 to 255, so its two halves index the table: 0x1F gives "byte 0x1f".
    return std::string("byte 0x") + kHex[c >> 4] + kHex[c & 0xF];
}

}  // namespace

TJsonReader::TJsonReader(TByteSource& source) : FSource(source), FBuffer(kBufferSize) {}

void TJsonReader::FailAt(TJsonPosition at, const std::string& what) {
    throw TJsonError("line " + std::to_string(at.Line) + ", column " + std::to_string(at.Column) + ": " + what);
}

// Called only when the buffer is used up, so the next read starts where the last one ended. A
// short read is not the end; only a read of zero bytes sets FEnded, after which Peek leaves the
// source alone.
void TJsonReader::Refill() {
    FBufferStart += FLength;
    FPos = FLength = 0;
    // Cleared so that a failed read does not report an error left by some earlier call.
    errno = 0;
    const int64_t got = FSource.ReadAt(FBuffer.data(), FBuffer.size(), FBufferStart);
    if (got < 0)
        throw TJsonError("byte " + std::to_string(FBufferStart) + " cannot be read: " + SystemMessage(errno));
    FLength = static_cast<size_t>(got);
    FEnded = got == 0;
}

int TJsonReader::Peek() {
    if (FPos == FLength && !FEnded) Refill();
    return FPos < FLength ? FBuffer[FPos] : kEnd;
}

int TJsonReader::Next() {
    const int c = Peek();
    // At the end nothing moves, so kEnd can be read again and the position stays put.
    if (c == kEnd) return c;
    ++FPos;
    if (c == '\n') {
        ++FHere.Line;
        FHere.Column = 1;
    } else {
        ++FHere.Column;
    }
    return c;
}

void TJsonReader::MarkToken() { FToken = FHere; }

void TJsonReader::SkipSpace() {
    while (IsJsonSpace(Peek())) Next();
    MarkToken();
}

int TJsonReader::PeekToken() {
    SkipSpace();
    return Peek();
}

void TJsonReader::Expect(char c) {
    SkipSpace();
    const int got = Next();
    // The byte read is 0 to 255 while char may be signed, so c is widened as unsigned before
    // comparing.
    if (got != static_cast<unsigned char>(c)) Fail(std::string("expected '") + c + "', found " + Shown(got));
}

bool TJsonReader::Accept(char c) {
    if (PeekToken() != static_cast<unsigned char>(c)) return false;
    Next();
    return true;
}

void TJsonReader::ExpectEnd() {
    SkipSpace();
    if (Peek() != kEnd) Fail("unexpected " + Shown(Peek()) + " after the end of the export");
}

// Each digit shifts the unit left by four bits: 00e9 grows through 0, 0, 0xE to 0xE9. The end of
// the file counts as a bad digit, so a cut escape fails too.
char16_t TJsonReader::ReadHexUnit() {
    unsigned unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int v = HexValue(Next());
        if (v < 0) Fail("a \\u escape needs four hexadecimal digits");
        unit = unit << 4 | static_cast<unsigned>(v);
    }
    return static_cast<char16_t>(unit);
}

// Raw bytes wait in `pending` so that a UTF-8 sequence is decoded whole.
void TJsonReader::ReadEscape(std::u16string& out, std::string& pending) {
    const int c = Next();
    char plain = 0;
    switch (c) {
        case '"': case '\\': case '/': plain = static_cast<char>(c); break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u':
            // The waiting bytes stand before this escape in the text, so they are decoded and
            // appended first to keep the order.
            out += BytesToUtf16(pending);
            pending.clear();
            out.push_back(ReadHexUnit());
            return;
        default: Fail("unknown escape \\" + (c == kEnd ? Shown(c) : std::string(1, static_cast<char>(c))));
    }
    pending.push_back(plain);
}

std::u16string TJsonReader::ReadString(size_t maxBytes) {
    SkipSpace();
    if (Next() != '"') Fail("expected a string");
    std::u16string out;
    std::string pending;
    size_t bytes = 0;
    for (;;) {
        const int c = Next();
        if (c == '"') break;
        // kEnd is -1 and would pass for a control character, so it is tested first.
        if (c == kEnd) Fail("the string does not end");
        if (c < 0x20) Fail("control character " + Shown(c) + " in a string");
        if (++bytes > maxBytes) Fail("a string is longer than " + std::to_string(maxBytes) + " bytes");
        if (c == '\\') ReadEscape(out, pending);
        else pending.push_back(static_cast<char>(c));
    }
    out += BytesToUtf16(pending);
    return out;
}

// Reads past the whole number and leaves the range to the callers. A fraction or exponent only
// clears Whole, so 1.0 and 1e3 are both refused where a whole number is wanted.
TJsonReader::TDigits TJsonReader::ReadDigits(const std::string& what) {
    SkipSpace();
    TDigits d;
    if (Peek() == '-') {
        Next();
        d.Negative = true;
    }
    if (!IsDigit(Peek())) Fail(what + " is not a number");
    while (IsDigit(Peek())) {
        const uint64_t digit = static_cast<uint64_t>(Next() - '0');
        // Tested before multiplying: after 1844674407370955161 a digit up to 5 still fits, and 6
        // does not. The loop then goes on to consume the remaining digits, but Magnitude no longer
        // means anything.
        if (d.Magnitude > (UINT64_MAX - digit) / 10) d.Overflow = true;
        else d.Magnitude = d.Magnitude * 10 + digit;
    }
    if (Peek() == '.') {
        d.Whole = false;
        Next();
        if (!IsDigit(Peek())) Fail(what + " is not a number");
        while (IsDigit(Peek())) Next();
    }
    if (Peek() == 'e' || Peek() == 'E') {
        d.Whole = false;
        Next();
        if (Peek() == '+' || Peek() == '-') Next();
        if (!IsDigit(Peek())) Fail(what + " is not a number");
        while (IsDigit(Peek())) Next();
    }
    return d;
}

uint64_t TJsonReader::ReadUnsigned(const std::string& what, uint64_t max) {
    const TDigits d = ReadDigits(what);
    if (!d.Whole) Fail(what + " is not a whole number");
    // A negative zero is let through as 0.
    if (d.Negative && d.Magnitude != 0) Fail(what + " is negative");
    if (d.Overflow || d.Magnitude > max) Fail(what + " is larger than " + std::to_string(max));
    return d.Magnitude;
}

int64_t TJsonReader::ReadSigned(const std::string& what) {
    const TDigits d = ReadDigits(what);
    if (!d.Whole) Fail(what + " is not a whole number");
    // The negative side reaches one further: -9223372036854775808 fits, its positive counterpart
    // does not.
    const uint64_t limit = d.Negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (d.Overflow || d.Magnitude > limit) Fail(what + " does not fit 64 bits");
    // Negated while unsigned, because negating the lowest value as a signed number would overflow.
    return d.Negative ? static_cast<int64_t>(0 - d.Magnitude) : static_cast<int64_t>(d.Magnitude);
}

bool TJsonReader::ReadBool(const std::string& what) {
    SkipSpace();
    const int c = Peek();
    if (c != 't' && c != 'f') Fail(what + " is not true or false");
    const char* word = c == 't' ? "true" : "false";
    for (const char* p = word; *p; ++p)
        if (Next() != *p) Fail(what + " is not true or false");
    return c == 't';
}

void TJsonReader::SkipLiteral() {
    const int c = Peek();
    const char* word = c == 't' ? "true" : c == 'f' ? "false" : c == 'n' ? "null" : nullptr;
    if (!word) Fail("unexpected " + Shown(c));
    for (const char* p = word; *p; ++p)
        if (Next() != *p) Fail("unexpected " + Shown(c));
}

// Values the import does not use are skipped without recursion.
void TJsonReader::SkipValue(size_t maxDepth) {
    // Holds the closing brackets still awaited, innermost last, so its size is the current depth.
    // For [1,{"a":2}] it holds ], then ] and }, then ], then nothing, which ends the loop. A plain
    // value leaves it empty and ends after one pass.
    std::vector<char> open;
    do {
        const int c = PeekToken();
        if (c == '[' || c == '{') {
            if (open.size() == maxDepth) Fail("values nested deeper than " + std::to_string(maxDepth) + " levels");
            Next();
            open.push_back(c == '[' ? ']' : '}');
        } else if (c == ']' || c == '}') {
            if (open.empty() || open.back() != c) Fail("unexpected " + Shown(c));
            Next();
            open.pop_back();
        } else if (c == ',' || c == ':') {
            // Outside brackets a separator belongs to the caller's object or array and cannot
            // start a value.
            if (open.empty()) Fail("unexpected " + Shown(c));
            Next();
        } else if (c == '"') {
            ReadString(kSkippedStringLimit);
        } else if (c == '-' || IsDigit(c)) {
            ReadDigits("a value");
        } else {
            // The end of the file lands here as well and fails, so an unclosed bracket cannot keep
            // the loop running.
            SkipLiteral();
        }
    } while (!open.empty());
}

}  // namespace dorvale
