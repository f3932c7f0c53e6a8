// A streaming reader of JSON text from a byte source, token by token, for the ncdu export.
// It keeps one buffer of the file, never the whole text, and knows the line and column of every
// token for messages. Malformed, truncated or unreadable input throws TJsonError, whose text
// names the position. One thread; the source must outlive the reader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace dorvale {

class TByteSource;

// The four bytes JSON allows between tokens.
inline bool IsJsonSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class TJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TJsonPosition {
    uint64_t Line = 1;
    uint64_t Column = 1;  // in bytes
};

class TJsonReader {
public:
    static constexpr int kEnd = -1;

    explicit TJsonReader(TByteSource& source);

    // The first byte of the next token (white space skipped), kEnd at the end; not consumed.
    int PeekToken();
    // Consumes the next token, which must be the single character `c`.
    void Expect(char c);
    // Consumes the next token when it is the single character `c`.
    bool Accept(char c);
    // A string as UTF-16: its raw bytes decoded as names are (invalid UTF-8 bytes become
    // U+DC00 + byte), \u escapes taken unit by unit, so that lone surrogates survive too.
    std::u16string ReadString(size_t maxBytes);
    // A whole number in [0, max]; `what` names the value in the message otherwise.
    uint64_t ReadUnsigned(const std::string& what, uint64_t max);
    // A whole number that fits 64 signed bits.
    int64_t ReadSigned(const std::string& what);
    bool ReadBool(const std::string& what);
    // An object, `member(key)` reading the value of each member; keys are at most `maxKeyBytes`.
    // Returns where the object starts.
    template <class TMember>
    TJsonPosition ReadObject(size_t maxKeyBytes, TMember&& member) {
        Expect('{');
        const TJsonPosition start = FToken;
        if (Accept('}')) return start;
        do {
            const std::u16string key = ReadString(maxKeyBytes);
            Expect(':');
            member(key);
        } while (Accept(','));
        Expect('}');
        return start;
    }
    // Any value, nested to `maxDepth` levels, checking its strings and that brackets match.
    void SkipValue(size_t maxDepth);
    // Nothing but white space follows.
    void ExpectEnd();

    // Throws with the position of the token read last, or with `at`.
    [[noreturn]] void Fail(const std::string& what) const { FailAt(FToken, what); }
    [[noreturn]] static void FailAt(TJsonPosition at, const std::string& what);
    uint64_t Offset() const { return FBufferStart + FPos; }

private:
    struct TDigits {
        bool Negative = false;
        bool Whole = true;
        bool Overflow = false;
        uint64_t Magnitude = 0;
    };

    int Peek();
    int Next();
    void Refill();
    void MarkToken();
    void SkipSpace();
    TDigits ReadDigits(const std::string& what);
    char16_t ReadHexUnit();
    void ReadEscape(std::u16string& out, std::string& pending);
    void SkipLiteral();

    TByteSource& FSource;
    std::vector<uint8_t> FBuffer;
    uint64_t FBufferStart = 0;  // file offset of FBuffer[0]
    size_t FPos = 0;
    size_t FLength = 0;
    bool FEnded = false;
    TJsonPosition FHere;
    TJsonPosition FToken;
};

}  // namespace dorvale
