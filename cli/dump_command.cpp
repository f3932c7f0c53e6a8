// dump-mft: the volume's MFT to a temporary file beside OUTPUT, renamed only when whole, or
// to standard output ("-") for a reader started with administrator rights.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "byte_source.h"
#include "fd_output.h"
#include "output_overlap.h"
#include "ntfs_files.h"
#include "progress_line.h"
#include "scan_command.h"
#include "temporary_output.h"

namespace dorvale::cli {

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "dorvale-cli: %s\n", message.c_str());
    return 1;
}

std::string ExistsMessage(const std::string& output) { return output + " exists; use --force to replace it"; }

// OUTPUT may be replaced only when asked, and never when it is SOURCE under any name (a hard
// link, a symbolic link) or not a plain file (a device node would become a file).
bool MayWrite(const TCliArgs& args, std::string& error) {
    struct stat out {};
    if (::lstat(args.Output.c_str(), &out) != 0) return true;
    if (!args.Force) return error = ExistsMessage(args.Output), false;
    if (error = SourceOverlap(args.Target, args.Output); !error.empty()) return false;
    if (!S_ISREG(out.st_mode) && !S_ISLNK(out.st_mode))
        return error = args.Output + " is not a regular file; it is not replaced", false;
    return true;
}

std::string Megabytes(int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1048576.0);
    return text;
}

std::string WriteFailure(int error, const std::string& output) {
    return SystemMessage(error) + " writing " + output;
}

// The dump into `fd`; `writeError` gets the errno of a failed write, which the stream alone loses.
bool StreamDump(TNTFS_FILES& scanner, int fd, int& writeError, std::string& error) {
    TFdOutputBuffer buffer(fd, 1 << 20);
    std::ostream out(&buffer);
    const bool saved = scanner.SaveFileToStream(*scanner.GetMFTRecord(), out, error);
    out.flush();
    writeError = buffer.Error();
    return saved;
}

// Writes the dump into `file`; on failure says why, naming OUTPUT when the disk refused it.
bool WriteDump(TNTFS_FILES& scanner, TTemporaryOutput& file, const std::string& output, std::string& error) {
    TProgressLine progress(true);
    scanner.OnProgress = [&](int32_t percent, int64_t done, int64_t total) {
        progress.Show("Dumping " + std::to_string(percent) + "% (" + Megabytes(done) + "/" + Megabytes(total) +
                      " MB)");
    };
    int writeError = 0;
    const bool saved = StreamDump(scanner, file.Descriptor(), writeError, error);
    scanner.OnProgress = nullptr;
    if (writeError != 0) return error = WriteFailure(writeError, output), false;
    if (!saved) return false;
    if (const int e = file.SyncAndClose()) return error = WriteFailure(e, output), false;
    return true;
}

// Started as root by the window, the reader reads nothing but an NTFS block device; the node
// is checked before anything opens it for reading, so a name or link swapped meanwhile can
// neither smuggle a file in nor open another device (which may act on being opened).
int DumpToStandardOutput(const TCliArgs& args) {
    std::string error;
    bool wrongKind = false;
    auto device = OpenByteSource(args.Target, error, TNodeKinds::BlockDevices, &wrongKind);
    if (wrongKind) return Fail(args.Target + " is not a block device");
    if (!device) return Fail("Could not open " + args.Target + ": " + error);
    auto scanner = TNTFS_FILES::CreateVolume(std::move(device), args.Target, u"C:", u'\\', error);
    if (!scanner) return Fail(error);
    int writeError = 0;
    const bool saved = StreamDump(*scanner, STDOUT_FILENO, writeError, error);
    if (writeError != 0) return Fail(WriteFailure(writeError, "the standard output"));
    return saved ? 0 : Fail(error);
}

}  // namespace

int RunDumpMft(const TCliArgs& args) {
    if (args.Output == "-") return DumpToStandardOutput(args);
    // The polkit action lets pkexec run any dump-mft as root; only the reader is meant.
    if (std::getenv("PKEXEC_UID")) return Fail("started through pkexec, dump-mft writes only to the standard output");
    std::string error;
    if (!MayWrite(args, error)) return Fail(error);
    auto scanner = TNTFS_FILES::Create(args.Target, error);
    if (!scanner) return Fail(error);
    if (!scanner->Traits().CanBeDumped) return Fail(args.Target + " is not an NTFS volume");
    // A mount point's device, or a loop device's image under another name, is still the volume being read.
    if (error = SourceOverlap(scanner->Source(), args.Output); !error.empty()) return Fail(error);
    TTemporaryOutput file;
    if (!file.Create(args.Output)) {
        const int e = errno;
        return Fail("Could not create " + args.Output + ": " + SystemMessage(e));
    }
    if (!WriteDump(*scanner, file, args.Output, error)) return Fail(error);
    if (const int e = file.Publish(args.Output, args.Force))
        return Fail(e == EEXIST ? ExistsMessage(args.Output)
                                : "Could not rename the dump to " + args.Output + ": " + SystemMessage(e));
    return 0;
}

}  // namespace dorvale::cli
