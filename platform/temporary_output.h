// A file written before it is whole: created beside OUTPUT, owner-only, given OUTPUT's name
// only when complete, and removed otherwise — on failure, when the object goes, and when
// SIGINT, SIGTERM or SIGHUP end the process (exit status 128 + signal). Several may be live at
// once, on any threads; the handlers stay installed while any object holds a name. The one
// write-then-rename of the program: dumps, snapshots and the user's small files.
#pragma once
#include <string>

namespace dorvale {

class TTemporaryOutput {
public:
    TTemporaryOutput() = default;
    ~TTemporaryOutput();
    TTemporaryOutput(const TTemporaryOutput&) = delete;
    TTemporaryOutput& operator=(const TTemporaryOutput&) = delete;

    // False with errno set when no file could be made.
    bool Create(const std::string& output) { return Create(kCurrentFolder, output); }
    // OUTPUT as a name in `folder`, a descriptor that must stay open while this object lives;
    // Publish then renames within that folder.
    bool Create(int folder, const std::string& output);
    int Descriptor() const { return FFd; }
    // Flushes the data to the disk and closes the file; errno of a failure, else 0.
    int SyncAndClose();
    // Gives the file OUTPUT's name; unless `replace`, fails with EEXIST when OUTPUT exists,
    // also when it appeared while the file was written. errno of a failure, else 0.
    int Publish(const std::string& output, bool replace);

private:
    static constexpr int kCurrentFolder = -100;  // AT_FDCWD

    void Remove();
    void EndLive();

    int FFd = -1;
    int FFolder = kCurrentFolder;
    std::string FName;
    int FSlot = -1;  // in the signal handler's table of names
};

}  // namespace dorvale
