// The file-manager integration files: Exec quoting read back by GIO's own launcher, the
// GNOME Files script run by the shell, rewriting for a moved program, removal, and the
// default opener of folders as xdg-mime sees it.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <utility>

#include "desktop_entry_text.h"
#include "file_manager_integration.h"
#include "published_record.h"
#include "temp_dir.h"

namespace dorvale {
namespace {

namespace fs = std::filesystem;

using TEnv = std::vector<std::pair<std::string, std::string>>;

// `command -v` is the shell's own lookup, so the program is found or not without being started.
bool OnPath(const char* program) {
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Runs `argv` in `folder` with `env` added; its standard output, or "exit N" when it failed.
std::string RunProgram(const std::vector<std::string>& argv, const TEnv& env = {}, const std::string& folder = "/") {
    // The child gets its arguments through execvp without a shell, so the hostile names used below
    // arrive byte for byte. Standard error is not captured and goes where the test's own goes.
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        // The variables are set in the child alone, so one run's environment does not leak into
        // the test process or the next run.
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        // A folder that cannot be entered shows up as "exit 126", and a program that cannot be
        // started as "exit 127".
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        std::vector<char*> args;
        // The pointers refer to the strings in `argv`, which outlive the call; execvp asks for
        // non-const pointers and a null at the end.
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    // The pipe is emptied before waiting. A child that writes more than the pipe holds would
    // otherwise block while the parent waits for it to end.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A failure becomes non-empty text, so the tests that expect "" catch it without looking at a
    // status.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "exit " + std::to_string(WEXITSTATUS(status));
    return text;
}

// A stand-in for the program at a hostile path: it records its own path and its argument.
std::string MakeRecorder(const std::string& folder, const std::string& record) {
    // The record holds the program's own path, a newline and its first argument, with no newline
    // at the end. It is written under another name and then moved into place, so whoever waits for
    // it never reads half of it.
    fs::create_directories(folder);
    const std::string program = folder + "/dorvale";
    WriteText(program, "#!/bin/sh\nprintf '%s\\n%s' \"$0\" \"$1\" > " + ShellArgument(record + ".new") + "\nmv " +
                           ShellArgument(record + ".new") + " " + ShellArgument(record) + "\n");
    ::chmod(program.c_str(), 0755);
    return program;
}

// The launcher returns before the program has run, so the record is awaited.
std::string AwaitRecord(const std::string& record) {
    std::string text = AwaitPublished(record);
    // Removing the record lets the same test launch again and wait for a fresh one, instead of
    // reading the old answer.
    fs::remove(record);
    return text;
}

std::string LaunchFolderEntry(const std::string& dataHome, const std::string& folder, const std::string& record) {
    const std::string launched =
        RunProgram({"gio", "launch", dataHome + "/applications/dorvale-folder.desktop", folder}, {{"XDG_DATA_HOME", dataHome}});
    // A launch that works prints nothing. Anything else is returned in place of the record, so it
    // appears in the failed comparison and nobody waits for a record that will not come.
    if (!launched.empty()) return launched;
    return AwaitRecord(record);
}

TEST(DesktopExecArgument, QuotesAndEscapesForTheKeyFile) {
    const struct {
        std::string Path;
        std::string Written;
    } cases[] = {
        {"/usr/bin/dorvale", R"("/usr/bin/dorvale")"},
        {"/opt/my apps/dorvale", R"("/opt/my apps/dorvale")"},
        {R"(/a"b)", R"("/a\\"b")"},
        {"/a$HOME", R"("/a\\$HOME")"},
        {"/a`id`", R"("/a\\`id\\`")"},
        {R"(/a\b)", R"("/a\\\\b")"},
        {"/100%", R"("/100%%")"},
        {"/it's", R"("/it's")"},
        {"/tab\there", R"("/tab\there")"},
        {"/line\nfeed", R"("/line\nfeed")"},
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopExecArgument(c.Path).value_or("<none>"), c.Written) << c.Path;
    // A desktop entry is UTF-8 text, so a path that is not, or one with a control character such
    // as the bell, gets no value at all, and the whole entry comes out empty.
    EXPECT_FALSE(DesktopExecArgument("/not\xffutf8"));
    EXPECT_FALSE(DesktopExecArgument(std::string("/bell\a")));
    EXPECT_EQ(FolderEntryText("/not\xffutf8"), "");
}

// The folder entry and the service menu share one Exec line.
TEST(DesktopExecArgument, TheServiceMenuCarriesTheFolderEntrysCommand) {
    const std::string folder = FolderEntryText("/opt/a b/dorvale");
    const std::string menu = ServiceMenuText("/opt/a b/dorvale");
    // The path is quoted because of its space, while %f stays outside the quotes so that the
    // launcher replaces it with the chosen folder.
    const std::string exec = "Exec=\"/opt/a b/dorvale\" %f\n";
    EXPECT_NE(folder.find(exec), std::string::npos);
    EXPECT_NE(menu.find(exec), std::string::npos);
}

// Each name carries a character that means something to the shell, to the key file or to the Exec
// line. The tests use it both in the program's path and in the folder's.
const char* const kHostileNames[] = {
    "with space", "quote\"d", "new\nline", "dollar$HOME", "back\\slash", "per%cent", "back`tick`", "single'quote", "tab\tname",
};

TEST(FileManagerIntegration, GiosLauncherStartsTheProgramAtAHostilePathOnAHostileFolder) {
    if (!OnPath("gio")) GTEST_SKIP() << "gio (Debian package libglib2.0-bin) is not installed";
    for (const char* name : kHostileNames) {
        // GIO looks for the program before it undoes "%%", so it never loads such an entry.
        if (std::string(name).find('%') != std::string::npos) continue;
        // Each name gets a folder of its own, so neither entries nor records from the name before
        // can answer for this one.
        TTempDir dir;
        const std::string record = dir.File("record");
        const std::string program = MakeRecorder(dir.File(std::string("bin ") + name), record);
        const std::string folder = dir.File(std::string("folder ") + name);
        fs::create_directories(folder);
        std::string error;
        ASSERT_TRUE(UpdateFileManagerIntegration(true, program, dir.File("data"), error)) << error;
        // The program's path and the folder must both come back unchanged, which covers the Exec
        // quoting and the launcher's expansion of %f at once.
        EXPECT_EQ(LaunchFolderEntry(dir.File("data"), folder, record), program + "\n" + folder) << name;
    }
}

TEST(FileManagerIntegration, TheFilesScriptStartsTheProgramOnTheSelectionOrTheFolderShown) {
    for (const char* name : kHostileNames) {
        TTempDir dir;
        const std::string record = dir.File("record");
        const std::string program = MakeRecorder(dir.File(std::string("bin ") + name), record);
        const std::string folder = dir.File(std::string("folder ") + name);
        fs::create_directories(folder);
        std::string error;
        ASSERT_TRUE(UpdateFileManagerIntegration(true, program, dir.File("data"), error)) << error;
        const std::string script = dir.File("data/nautilus/scripts/Dorvale");
        // With an argument the script is to use that as the selection. Empty output means that it
        // succeeded and printed nothing.
        EXPECT_EQ(RunProgram({script, folder}), "") << name;
        EXPECT_EQ(AwaitRecord(record), program + "\n" + folder) << name;
        // Without an argument it falls back to the folder it was started in. PWD is passed along
        // because chdir changes the working folder but not that variable.
        EXPECT_EQ(RunProgram({script}, {{"PWD", folder}}, folder), "") << name;
        EXPECT_EQ(AwaitRecord(record), program + "\n" + folder) << name;
    }
}

TEST(FileManagerIntegration, TheKdeServiceMenuAndTheScriptAreExecutable) {
    TTempDir dir;
    std::string error;
    ASSERT_TRUE(UpdateFileManagerIntegration(true, "/usr/bin/dorvale", dir.Path(), error)) << error;
    // The positions matter here: the first file is the plain entry for folders, and the other two
    // must carry the owner's execute bit.
    const auto files = IntegrationFiles(dir.Path());
    ASSERT_EQ(files.size(), 3u);
    const fs::perms exec = fs::perms::owner_exec;
    EXPECT_EQ(fs::status(files[0]).permissions() & exec, fs::perms::none);
    EXPECT_EQ(fs::status(files[1]).permissions() & exec, exec);
    EXPECT_EQ(fs::status(files[2]).permissions() & exec, exec);
}

TEST(FileManagerIntegration, ARewriteAfterTheProgramMovedNamesItsNewPlace) {
    if (!OnPath("gio")) GTEST_SKIP() << "gio (Debian package libglib2.0-bin) is not installed";
    TTempDir dir;
    const std::string record = dir.File("record");
    const std::string before = MakeRecorder(dir.File("old place"), record);
    std::string error;
    ASSERT_TRUE(UpdateFileManagerIntegration(true, before, dir.File("data"), error)) << error;
    // The move leaves the installed files naming a path that no longer exists, until the second
    // update writes them again.
    fs::rename(dir.File("old place"), dir.File("new place"));
    const std::string after = dir.File("new place/dorvale");
    ASSERT_TRUE(UpdateFileManagerIntegration(true, after, dir.File("data"), error)) << error;
    EXPECT_EQ(LaunchFolderEntry(dir.File("data"), dir.Path(), record), after + "\n" + dir.Path());
    // Launching proves the folder entry alone, so the text of each file is searched for the old
    // and the new place as well.
    for (const auto& file : IntegrationFiles(dir.File("data"))) {
        EXPECT_EQ(ReadText(file).find("old place"), std::string::npos) << file;
        EXPECT_NE(ReadText(file).find("new place"), std::string::npos) << file;
    }
}

TEST(FileManagerIntegration, TurningItOffRemovesTheFilesAndNothingElse) {
    TTempDir dir;
    std::string error;
    ASSERT_TRUE(UpdateFileManagerIntegration(true, "/usr/bin/dorvale", dir.Path(), error)) << error;
    // Another program's entry sits in the same folder as ours, so removing the folder as a whole
    // would show.
    WriteText(dir.File("applications/other.desktop"), "[Desktop Entry]\n");
    ASSERT_TRUE(UpdateFileManagerIntegration(false, "/usr/bin/dorvale", dir.Path(), error)) << error;
    for (const auto& file : IntegrationFiles(dir.Path())) EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(dir.File("applications/other.desktop")));
    // Turning the option off a second time finds nothing to remove and still counts as a success.
    EXPECT_TRUE(UpdateFileManagerIntegration(false, "/usr/bin/dorvale", dir.Path(), error)) << error;
}

// A link planted at a file's place is replaced by the file; what it pointed to is untouched.
TEST(FileManagerIntegration, ALinkAtAFilesPlaceIsReplacedNotFollowed) {
    TTempDir dir;
    WriteText(dir.File("precious"), "keep");
    fs::create_directories(dir.File("data/applications"));
    fs::create_symlink(dir.File("precious"), dir.File("data/applications/dorvale-folder.desktop"));
    std::string error;
    ASSERT_TRUE(UpdateFileManagerIntegration(true, "/usr/bin/dorvale", dir.File("data"), error)) << error;
    EXPECT_EQ(ReadText(dir.File("precious")), "keep");
    // Together with the check above this tells replacing from following: the target keeps its
    // text, and a real file now stands where the link was.
    EXPECT_FALSE(fs::is_symlink(dir.File("data/applications/dorvale-folder.desktop")));
}

// A link in place of a folder below the data home is refused: nothing lands where it points,
// and turning the option off removes nothing there either.
TEST(FileManagerIntegration, ALinkInPlaceOfAFolderIsRefusedNotWrittenThrough) {
    // The link is tried at both levels of the nested folders, since checking the last folder alone
    // would miss a link at `kio` or `nautilus`.
    const struct {
        const char* Link;
        const char* OursThere;  // where one of our files would land behind the link
    } cases[] = {
        {"applications", "dorvale-folder.desktop"},
        {"kio", "servicemenus/dorvale.desktop"},
        {"kio/servicemenus", "dorvale.desktop"},
        {"nautilus", "scripts/Dorvale"},
        {"nautilus/scripts", "Dorvale"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Link);
        TTempDir dir;
        const std::string target = dir.File("elsewhere");
        fs::create_directories(fs::path(target + "/" + c.OursThere).parent_path());
        // A file with our name already waits behind the link, so both a write and a removal that
        // followed the link would change it.
        WriteText(target + "/" + c.OursThere, "keep");
        const std::string link = dir.File(std::string("data/") + c.Link);
        // The folders above the link are real ones, which leaves the link as the one thing to
        // object to.
        fs::create_directories(fs::path(link).parent_path());
        fs::create_symlink(target, link);
        std::string error;
        EXPECT_FALSE(UpdateFileManagerIntegration(true, "/usr/bin/dorvale", dir.File("data"), error));
        EXPECT_NE(error.find(link), std::string::npos) << error;
        // Turning the option off succeeds despite the link; what lies behind it does not count as
        // ours.
        EXPECT_TRUE(UpdateFileManagerIntegration(false, "/usr/bin/dorvale", dir.File("data"), error)) << error;
        EXPECT_EQ(ReadText(target + "/" + c.OursThere), "keep");
        // Listing what is there also catches a file left under some other name, which reading the
        // known one would miss.
        std::vector<std::string> there;
        for (const auto& entry : fs::recursive_directory_iterator(target))
            if (entry.is_regular_file()) there.push_back(entry.path().string());
        EXPECT_EQ(there, std::vector<std::string>{target + "/" + c.OursThere});
    }
}

TEST(FileManagerIntegration, FailuresAreReportedWithThePath) {
    TTempDir dir;
    WriteText(dir.File("file"), "");
    std::string error;
    // The data home is a regular file here, so no folder can be made below it, and the message has
    // to name that path.
    EXPECT_FALSE(UpdateFileManagerIntegration(true, "/usr/bin/dorvale", dir.File("file"), error));
    EXPECT_NE(error.find(dir.File("file")), std::string::npos) << error;
    // An empty data home, which is what DataHome gives when neither variable is set, is refused
    // rather than taken as a relative path.
    EXPECT_FALSE(UpdateFileManagerIntegration(true, "/usr/bin/dorvale", "", error));
    // This program path cannot be written into a desktop entry, and the check below shows that the
    // refusal leaves no folder entry behind.
    EXPECT_FALSE(UpdateFileManagerIntegration(true, "/bad\xff", dir.Path(), error));
    EXPECT_FALSE(fs::exists(dir.File("applications/dorvale-folder.desktop")));
}

TEST(FileManagerIntegration, TheDataHomeFollowsTheBaseDirectoryRules) {
    // An absolute XDG_DATA_HOME wins. A relative one is ignored as if it were unset, and
    // .local/share below HOME is used; without either the result is empty.
    const struct {
        const char* Data;
        const char* Home;
        std::string Expected;
    } cases[] = {
        {"/x/data", "/home/u", "/x/data"},
        {nullptr, "/home/u", "/home/u/.local/share"},
        {"relative", "/home/u", "/home/u/.local/share"},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        // The lookup is passed in as a function, so the cases run without changing the environment
        // of the test process.
        const auto getenv = [&c](const char* name) { return std::string(name) == "HOME" ? c.Home : c.Data; };
        EXPECT_EQ(DataHome(getenv), c.Expected);
    }
}

// The entry offers Dorvale for folders; the opener of folders stays what it was, even where
// no defaults list names one and xdg-mime falls back to searching the entries.
TEST(FileManagerIntegration, TheDefaultOpenerOfFoldersStaysAsItWas) {
    if (!OnPath("xdg-mime")) GTEST_SKIP() << "xdg-mime (Debian package xdg-utils) is not installed";
    TTempDir dir;
    WriteText(dir.File("placeholder"), "");
    fs::create_directories(dir.File("system/applications"));
    // This is the one entry that offers to open folders before ours is added, so the search
    // described above has a single possible answer.
    WriteText(dir.File("system/applications/files.desktop"),
              "[Desktop Entry]\nType=Application\nName=Files\nExec=files %U\nMimeType=inode/directory;\n");
    // Home, data and configuration all point into the temporary folder, and the desktop's name is
    // emptied, so the settings of whoever runs the test do not affect the answer.
    const TEnv env = {{"HOME", dir.File("home")},
                      {"XDG_DATA_HOME", dir.File("data")},
                      {"XDG_CONFIG_HOME", dir.File("config")},
                      {"XDG_DATA_DIRS", dir.File("system")},
                      {"XDG_CONFIG_DIRS", dir.File("system")},
                      {"XDG_CURRENT_DESKTOP", ""},
                      {"DE", ""}};
    const auto query = [&env] { return RunProgram({"xdg-mime", "query", "default", "inode/directory"}, env); };
    const std::string before = query();
    // The starting point is checked first; without it two equally empty answers would pass the
    // comparison at the end.
    ASSERT_EQ(before, "files.desktop\n");
    std::string error;
    ASSERT_TRUE(UpdateFileManagerIntegration(true, "/usr/bin/dorvale", dir.File("data"), error)) << error;
    EXPECT_EQ(query(), before);
}

}  // namespace
}  // namespace dorvale
