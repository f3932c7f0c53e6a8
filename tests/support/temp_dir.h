// A temporary folder for one test, removed with everything in it afterwards.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

namespace dorvale {

class TTempDir {
public:
    TTempDir() {
        // mkdtemp replaces the six X in place, so the string itself becomes the folder's name.
        std::string pattern = (std::filesystem::temp_directory_path() / "dorvale-app-XXXXXX").string();
        FPath = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TTempDir() {
        std::error_code ec;
        // The overload with an error code reports a failed removal there instead of throwing out
        // of the destructor.
        std::filesystem::remove_all(FPath, ec);
    }
    // A copy would remove the folder while the other object still uses it.
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::string& Path() const { return FPath; }
    std::string File(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

inline void WriteText(const std::string& path, const std::string& text) {
    // The stream is a temporary, flushed and closed when the statement ends, so the text can be
    // read back on return.
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace dorvale
