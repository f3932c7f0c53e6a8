#include "desktop_entry_text.h"

#include "names.h"

namespace dorvale {

namespace {

// The key file reads its string escapes before the Exec quoting is undone, so a backslash
// of the quoting is itself written escaped.
std::optional<std::string> KeyFileEscaped(char c) {
    switch (c) {
        case '\t': return "\\t";
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '"': return "\\\\\"";
        case '`': return "\\\\`";
        case '$': return "\\\\$";
        case '\\': return "\\\\\\\\";
        case '%': return "%%";
    }
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    return std::string(1, c);
}

// Invalid bytes come back from the decoder as U+DC80..U+DCFF, which valid UTF-8 never holds.
bool IsUtf8(const std::string& text) {
    for (char16_t c : BytesToUtf16(text))
        if (c >= 0xDC80 && c <= 0xDCFF) return false;
    return true;
}

std::optional<std::string> ExecLine(const std::string& programPath) {
    auto program = DesktopExecArgument(programPath);
    if (!program) return std::nullopt;
    // A field code must stand outside quotes; the launcher passes it as one argument.
    return "Exec=" + *program + " %f\n";
}

}  // namespace

std::optional<std::string> DesktopExecArgument(const std::string& arg) {
    if (!IsUtf8(arg)) return std::nullopt;
    std::string quoted = "\"";
    for (char c : arg) {
        const auto escaped = KeyFileEscaped(c);
        if (!escaped) return std::nullopt;
        quoted += *escaped;
    }
    return quoted + "\"";
}

std::string ShellArgument(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// No trailing ";" on MimeType: xdg-mime's last-resort search for a default opener looks for
// "inode/directory;" and must not find this entry; it only offers Dorvale for folders.
std::string FolderEntryText(const std::string& programPath) {
    const auto exec = ExecLine(programPath);
    if (!exec) return {};
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Dorvale\n"
           "Comment=Show what takes the space in this folder\n" +
           *exec +
           "MimeType=inode/directory\n"
           "NoDisplay=true\n"
           "Terminal=false\n";
}

std::string ServiceMenuText(const std::string& programPath) {
    const auto exec = ExecLine(programPath);
    if (!exec) return {};
    return "[Desktop Entry]\n"
           "Type=Service\n"
           "ServiceTypes=KonqPopupMenu/Plugin\n"
           "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
           "MimeType=inode/directory;\n"
           "Actions=dorvale;\n"
           "\n"
           "[Desktop Action dorvale]\n"
           "Name=Dorvale\n" +
           *exec;
}

// GNOME Files passes the selected items as arguments and starts the script in the folder shown.
std::string FilesScriptText(const std::string& programPath) {
    if (programPath.find('\0') != std::string::npos) return {};
    return "#!/bin/sh\n"
           "exec " + ShellArgument(programPath) + " \"${1:-$PWD}\"\n";
}

}  // namespace dorvale
