/*
 * Builds a throwaway data folder under the system's temporary directory and points the process's
 * environment, then Qt's icon lookup, at it. MakeMimeFixture runs the steps in order and clears
 * the shared skip text as its last act; UseFixtureIconTheme does nothing while that text is still
 * there. RemoveMimeFixture deletes whatever folder was made, also after a failure halfway.
 */
#include "mime_fixture.h"

#include <QIcon>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdlib.h>

namespace dorvale::test {

namespace {

std::string FixtureDir;
// Starts non-empty, so tests skip as well when MakeMimeFixture never ran. A failed run leaves it
// as it is; the precise cause goes only into the caller's `reason`.
std::string Missing = "the MIME fixture was not made";

bool WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

bool MakeMimeFixture(const std::string& sourceXml, std::string& reason) {
    if (std::system("command -v update-mime-database >/dev/null 2>&1") != 0) {
        reason = "update-mime-database is missing (Debian package shared-mime-info)";
        return false;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "dorvale-mime-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so `pattern` holds the real folder name afterwards.
    if (!::mkdtemp(pattern.data())) {
        reason = "no temporary folder";
        return false;
    }
    // Stored before the steps that can still fail, so that RemoveMimeFixture finds the folder.
    FixtureDir = pattern;
    const std::filesystem::path data = std::filesystem::path(FixtureDir) / "data";
    std::filesystem::create_directories(data / "mime" / "packages");
    std::filesystem::copy_file(sourceXml, data / "mime" / "packages" / "dorvale-test.xml");
    const std::string update = "update-mime-database '" + (data / "mime").string() + "' >/dev/null 2>&1";
    if (std::system(update.c_str()) != 0) {
        reason = "update-mime-database failed";
        return false;
    }
    const std::filesystem::path theme = data / "icons" / "dorvaletest";
    WriteFile(theme / "index.theme",
              "[Icon Theme]\nName=dorvaletest\nDirectories=16x16/mimetypes\n\n"
              "[16x16/mimetypes]\nSize=16\nType=Fixed\n");
    // QImage::save does not create folders, so the icon's must exist first.
    std::filesystem::create_directories(theme / "16x16" / "mimetypes");
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(kNoteIconColour);
    if (!icon.save(QString::fromStdString((theme / "16x16" / "mimetypes" / "dorvale-note.png").string()))) {
        reason = "the theme's icon could not be written";
        return false;
    }
    ::setenv("XDG_DATA_HOME", (std::filesystem::path(FixtureDir) / "home").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", data.c_str(), 1);
    Missing.clear();
    return true;
}

void UseFixtureIconTheme() {
    if (!Missing.empty()) return;
    QIcon::setThemeSearchPaths({QString::fromStdString(FixtureDir + "/data/icons")});
    QIcon::setFallbackSearchPaths({});
    QIcon::setFallbackThemeName("dorvaletest");
    QIcon::setThemeName("dorvaletest");
}

void RemoveMimeFixture() {
    // With an error code, a failed removal does not throw.
    std::error_code ec;
    if (!FixtureDir.empty()) std::filesystem::remove_all(FixtureDir, ec);
}

const std::string& MimeFixtureMissing() { return Missing; }

}  // namespace dorvale::test
