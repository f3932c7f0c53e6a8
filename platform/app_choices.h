// The applications registered for a MIME type (GIO's GAppInfo), and starting one of them on
// files given by their exact bytes. UI thread or any one thread at a time.
#pragma once
#include <string>
#include <vector>

namespace dorvale {

struct TAppChoice {
    std::string Id;    // the desktop file's id, "org.example.Viewer.desktop"
    std::string Name;  // UTF-8
};

std::vector<TAppChoice> AppsForType(const std::string& mimeType);

// The MIME type GIO gives the file by name and content; empty when unknown.
std::string MimeTypeOf(const std::string& path);

// Starts the application on the files. False with GIO's message on failure.
bool LaunchApp(const std::string& id, const std::vector<std::string>& paths, std::string& failure);

// The argument vector that starts the application on the files from outside this process
// ("gio launch"), for starting it as another user; empty when the id is unknown.
std::vector<std::string> LaunchCommand(const std::string& id, const std::vector<std::string>& paths);

}  // namespace dorvale
