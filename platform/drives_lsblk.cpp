/*
 * Reads file-system labels by running lsblk and parsing its JSON output into a map from device
 * number to label. LsblkLabels runs the program with a deadline and a size limit, the parser
 * builds a tree of values, and CollectLabels gathers the labels from it. Any failure on the way,
 * from the spawn to a syntax error, gives an empty map instead of a partial one.
 */
#include "drives_lsblk.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace dorvale {

namespace {

// Value, Object and Array call one another, so this limit bounds the stack they use. It bounds
// CollectLabels too, which recurses over the finished tree.
constexpr int kMaxDepth = 64;
// 4 << 20 is 4 MiB.
constexpr size_t kMaxOutputBytes = 4 << 20;
constexpr auto kPatience = std::chrono::seconds(5);

// Kind says which field counts: Text for strings, numbers and booleans, Items for arrays, Members
// for objects.
struct TJson {
    enum TKind { Null, Bool, Number, String, Array, Object } Kind = Null;
    std::string Text;
    std::vector<TJson> Items;
    std::vector<std::pair<std::string, TJson>> Members;

    // Gives the first member of that name, or null when there is none. The pointer refers into
    // this value and lives no longer than it.
    const TJson* Member(std::string_view name) const {
        for (const auto& [key, value] : Members)
            if (key == name) return &value;
        return nullptr;
    }
};

// Takes a code point that is not a surrogate, which Escape makes sure of. U+00E9 becomes C3 A9:
// 0xC0 | 3, then 0x80 | 0x29.
void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// JSON of bounded depth, numbers taken as they stand; any fault makes the whole text unreadable.
class TJsonParser {
public:
    explicit TJsonParser(std::string_view text) : FText(text) {}

    bool ParseDocument(TJson& out) {
        if (!Value(out, 0)) return false;
        SkipBlanks();
        // Anything but blanks after the value makes the document invalid. On failure `out` may be
        // partly filled and is not to be used.
        return FPos == FText.size();
    }

private:
    void SkipBlanks() {
        while (FPos < FText.size() && std::string_view(" \n\r\t").find(FText[FPos]) != std::string_view::npos) ++FPos;
    }

    // Blanks are skipped even when the character does not match, which does no harm because they
    // carry no meaning between tokens.
    bool Take(char c) {
        SkipBlanks();
        if (FPos < FText.size() && FText[FPos] == c) return ++FPos, true;
        return false;
    }

    bool Word(std::string_view word) {
        // FPos never exceeds the text's size, so substr cannot throw; near the end it returns a
        // shorter piece, which does not match.
        if (FText.substr(FPos, word.size()) != word) return false;
        FPos += word.size();
        return true;
    }

    // Each case uses the comma operator to set the kind or step over the bracket first, and
    // returns the result of its last operand.
    bool Value(TJson& out, int depth) {
        if (depth > kMaxDepth) return false;
        SkipBlanks();
        if (FPos >= FText.size()) return false;
        switch (FText[FPos]) {
            case '{': return ++FPos, Object(out, depth);
            case '[': return ++FPos, Array(out, depth);
            case '"': return out.Kind = TJson::String, String(out.Text);
            case 'n': return out.Kind = TJson::Null, Word("null");
            case 't': return out.Kind = TJson::Bool, out.Text = "true", Word("true");
            case 'f': return out.Kind = TJson::Bool, out.Text = "false", Word("false");
            // Whatever starts no other value is tried as a number, and Number refuses it when it
            // finds no fitting character.
            default: return out.Kind = TJson::Number, Number(out.Text);
        }
    }

    bool Object(TJson& out, int depth) {
        out.Kind = TJson::Object;
        if (Take('}')) return true;
        do {
            std::pair<std::string, TJson> member;
            SkipBlanks();
            // String steps over its first character unseen, so the quote is checked here. This
            // also refuses a comma before the closing brace.
            if (FPos >= FText.size() || FText[FPos] != '"' || !String(member.first) || !Take(':') ||
                !Value(member.second, depth + 1))
                return false;
            out.Members.push_back(std::move(member));
        } while (Take(','));
        return Take('}');
    }

    bool Array(TJson& out, int depth) {
        out.Kind = TJson::Array;
        if (Take(']')) return true;
        do {
            out.Items.emplace_back();
            // The element is parsed in place; nested calls grow only their own vectors, so the
            // reference stays valid. In "[1,]" the value after the comma starts at "]", which
            // Number refuses.
            if (!Value(out.Items.back(), depth + 1)) return false;
        } while (Take(','));
        return Take(']');
    }

    bool Number(std::string& out) {
        const size_t start = FPos;
        while (FPos < FText.size() && std::string_view("+-0123456789.eE").find(FText[FPos]) != std::string_view::npos)
            ++FPos;
        out = std::string(FText.substr(start, FPos - start));
        return FPos > start;
    }

    bool Hex4(uint32_t& out) {
        if (FPos + 4 > FText.size()) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const auto digit = std::string_view("0123456789abcdef").find(static_cast<char>(std::tolower(
                static_cast<unsigned char>(FText[FPos++]))));
            if (digit == std::string_view::npos) return false;
            out = out << 4 | static_cast<uint32_t>(digit);
        }
        return true;
    }

    bool Escape(std::string& out) {
        if (FPos >= FText.size()) return false;
        const char c = FText[FPos++];
        switch (c) {
            case '"': case '\\': case '/': out += c; return true;
            case 'b': out += '\b'; return true;
            case 'f': out += '\f'; return true;
            case 'n': out += '\n'; return true;
            case 'r': out += '\r'; return true;
            case 't': out += '\t'; return true;
            case 'u': break;
            default: return false;
        }
        uint32_t unit = 0;
        if (!Hex4(unit)) return false;
        if (unit >= 0xD800 && unit < 0xDC00) {
            uint32_t low = 0;
            if (!Word("\\u") || !Hex4(low) || low < 0xDC00 || low >= 0xE000) return false;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        } else if (unit >= 0xDC00 && unit < 0xE000) {
            // A low surrogate without a high one before it stands for no character.
            return false;
        }
        AppendUtf8(out, unit);
        return true;
    }

    bool String(std::string& out) {
        ++FPos;  // the opening quote
        while (FPos < FText.size()) {
            const char c = FText[FPos++];
            if (c == '"') return true;
            // JSON requires control characters to be escaped. Bytes from 0x80 up are copied
            // unchanged, so UTF-8 text passes through.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') out += c;
            else if (!Escape(out)) return false;
        }
        return false;
    }

    std::string_view FText;
    size_t FPos = 0;
};

void CollectLabels(const TJson& devices, std::map<std::string, std::string>& labels) {
    if (devices.Kind != TJson::Array) return;
    for (const TJson& device : devices.Items) {
        const TJson* number = device.Member("maj:min");
        const TJson* label = device.Member("label");
        // A device without a label may carry null here, so the kind is checked before the text is
        // used. emplace keeps the first label found for a device number.
        if (number && number->Kind == TJson::String && label && label->Kind == TJson::String && !label->Text.empty())
            labels.emplace(number->Text, label->Text);
        if (const TJson* children = device.Member("children")) CollectLabels(*children, labels);
    }
}

// The program's standard output, or nothing when it does not end well within the patience.
std::optional<std::string> OutputOf(const std::vector<std::string>& argv) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The copy on standard output does not inherit close-on-exec, so the program keeps that one
    // while both original pipe ends close at its exec.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] must be a path.
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return std::nullopt;
    }
    std::string output;
    bool complete = false;
    // One deadline covers all the reads, so a program that trickles output cannot renew its time
    // with every piece.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{pipeFds[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) == 0) break;
        char buffer[16384];
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // Only end of file makes the output complete; a read error, the deadline or too much
            // output leaves it false.
            complete = got == 0;
            break;
        }
        output.append(buffer, static_cast<size_t>(got));
        if (output.size() > kMaxOutputBytes) break;
    }
    ::close(pipeFds[0]);
    // A program given up on might never exit by itself, so it is killed before the wait. It has
    // not been reaped yet, so its pid cannot belong to another process.
    if (!complete) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Output that arrived whole is still dropped when the program was ended by a signal or
    // returned a failure code.
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

}  // namespace

// For example, {"blockdevices":[{"maj:min":"8:1","label":"Data"}]} gives one entry, "8:1" to
// "Data".
std::map<std::string, std::string> ParseLsblkLabels(std::string_view json) {
    TJson document;
    std::map<std::string, std::string> labels;
    if (!TJsonParser(json).ParseDocument(document) || document.Kind != TJson::Object) return labels;
    if (const TJson* devices = document.Member("blockdevices")) CollectLabels(*devices, labels);
    return labels;
}

std::map<std::string, std::string> LsblkLabels(const std::string& program) {
    // A relative path would depend on the current folder, so only an absolute one is run.
    if (program.empty() || program[0] != '/') return {};
    // --list asks for a flat list, though CollectLabels would also find labels in nested children.
    const auto output = OutputOf({program, "--json", "--list", "--output", "MAJ:MIN,LABEL"});
    return output ? ParseLsblkLabels(*output) : std::map<std::string, std::string>{};
}

}  // namespace dorvale
