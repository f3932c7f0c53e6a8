// dump-mft: the volume's MFT to a temporary file beside OUTPUT, renamed only when whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <ostream>
#include <random>

#include "byte_source.h"
#include "progress_line.h"
#include "scan_command.h"
#include "ntfs_files.h"

namespace dorvale::cli {

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "dorvale-cli: %s\n", message.c_str());
    return 1;
}

// Creates a new file beside `output`; returns its descriptor and name. Owner-only: the
// dump lists every name on a volume that only privileged users may read.
int CreateTemporary(const std::string& output, std::string& name) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = output + ".partial-" + std::to_string(random() % 1000000);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

std::string Megabytes(int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1048576.0);
    return text;
}

}  // namespace

int RunDumpMft(const TCliArgs& args) {
    struct stat st {};
    if (!args.Force && ::lstat(args.Output.c_str(), &st) == 0)
        return Fail(args.Output + " exists; use --force to replace it");
    std::string error;
    auto scanner = TNTFS_FILES::Create(args.Target, error);
    if (!scanner) return Fail(error);
    if (scanner->IsDump()) return Fail(args.Target + " is not an NTFS volume");
    std::string temporary;
    const int fd = CreateTemporary(args.Output, temporary);
    if (fd < 0) return Fail("Could not create " + args.Output + ": " + SystemMessage(errno));
    bool ok;
    {
        __gnu_cxx::stdio_filebuf<char> buffer(fd, std::ios::out | std::ios::binary, 1 << 20);
        std::ostream out(&buffer);
        TProgressLine progress(true);
        scanner->OnProgress = [&](int32_t percent, int64_t done, int64_t total) {
            progress.Show("Dumping " + std::to_string(percent) + "% (" + Megabytes(done) + "/" +
                          Megabytes(total) + " MB)");
        };
        ok = scanner->SaveFileToStream(*scanner->GetMFTRecord(), out, error);
        out.flush();
        ok = ok && out.good() && ::fsync(fd) == 0;
        if (!ok && error.empty()) error = "Could not write " + temporary + ": " + SystemMessage(errno);
    }
    if (ok && ::rename(temporary.c_str(), args.Output.c_str()) != 0) {
        ok = false;
        error = "Could not rename " + temporary + " to " + args.Output + ": " + SystemMessage(errno);
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return Fail(error);
    }
    return 0;
}

}  // namespace dorvale::cli
