/*
 * Writes a volume's MFT to a temporary file and gives it the output's name only once the copy has
 * succeeded. Prepare, Copy and Publish must be called in that order, each only after the one
 * before returned true, because they share the open scanner and file. Cancelling works through the
 * stream: a wrapper around the file's buffer refuses writes once the flag is set.
 */
#include "mft_dump_job.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "fd_output.h"
#include "ntfs_files.h"
#include "output_overlap.h"
#include "pkexec_user.h"

namespace dorvale {

namespace {

// Passes writes on until the copy is cancelled, then refuses them, which ends the copy.
class TCancellableOutput final : public std::streambuf {
public:
    TCancellableOutput(std::streambuf& inner, const std::atomic<bool>& cancel) : FInner(inner), FCancel(cancel) {}

protected:
    int_type overflow(int_type c) override {
        if (FCancel || traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
        return FInner.sputc(traits_type::to_char_type(c));
    }
    std::streamsize xsputn(const char* data, std::streamsize count) override {
        // A count short of the one asked makes std::ostream set badbit, which is how the refusal
        // reaches the code that writes to the stream.
        return FCancel ? 0 : FInner.sputn(data, count);
    }
    int sync() override { return FInner.pubsync(); }

private:
    std::streambuf& FInner;
    const std::atomic<bool>& FCancel;
};

std::string SystemText(int error) { return std::strerror(error); }

}  // namespace

std::string OutputRefusal(const std::string& output, bool root) {
    struct stat st {};
    if (!root || ::lstat(output.c_str(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode)) return output + " is a symbolic link";
    if (!S_ISREG(st.st_mode)) return output + " is not a regular file";
    return {};
}

// Defined here, where TNTFS_FILES is complete: the header only declares it, and unique_ptr needs
// the full type to delete it.
TMftDumpJob::TMftDumpJob() = default;
TMftDumpJob::~TMftDumpJob() = default;

bool TMftDumpJob::Prepare(const std::string& mountPoint, const std::string& output, std::string& error) {
    FScanner = TNTFS_FILES::Create(mountPoint, error);
    if (!FScanner) return false;
    if (!FScanner->Traits().CanBeDumped) return error = mountPoint + " is not an NTFS volume", false;
    // Replacing the image behind a loop device, or the device, would lose the volume itself.
    if (error = SourceOverlap(FScanner->Source(), output); !error.empty()) return false;
    if (!FFile.Create(output)) return error = "Could not create a file beside " + output + ": " + SystemText(errno), false;
    FOutput = output;
    return true;
}

bool TMftDumpJob::Copy(TDumpProgress& progress, std::string& error) {
    TFdOutputBuffer file(FFile.Descriptor(), 1 << 20);
    TCancellableOutput buffer(file, progress.Cancel);
    std::ostream out(&buffer);
    FScanner->OnProgress = [&progress](int32_t percent, int64_t done, int64_t total) {
        progress.Done = done;
        progress.Total = total;
        progress.Percent = percent;
    };
    const bool saved = FScanner->SaveFileToStream(*FScanner->GetMFTRecord(), out, error);
    // Pushes out what the 1 MiB buffer still holds, so that a failure on the last bytes is seen by
    // the check of file.Error() below.
    out.flush();
    // The scanner outlives this call and the callback refers to the caller's progress, so it is
    // taken off again.
    FScanner->OnProgress = nullptr;
    // The disk's own reason (a full disk) says more than the engine's failed write.
    if (file.Error() != 0) return error = SystemText(file.Error()) + " writing " + FOutput, false;
    return saved && !progress.Cancel;
}

bool TMftDumpJob::Publish(bool replace, std::string& error) {
    const auto owner = ElevatedForUser();
    // Done while the descriptor is still open and before the rename, so a failure here leaves the
    // output's name untouched.
    if (owner && ::fchown(FFile.Descriptor(), owner->Uid, owner->Gid) != 0)
        return error = "Could not give " + FOutput + " to its user: " + SystemText(errno), false;
    if (const int e = FFile.SyncAndClose()) return error = SystemText(e) + " writing " + FOutput, false;
    if (const int e = FFile.Publish(FOutput, replace))
        return error = "Could not rename the dump to " + FOutput + ": " + SystemText(e), false;
    return true;
}

}  // namespace dorvale
