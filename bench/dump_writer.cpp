/*
 * Builds a dump in one pass over the record numbers and puts it under its final name as the last
 * step. The plan fixes what each user record holds. The item writer encodes those records batch by
 * batch, while one shared allocator hands out their clusters. Only then are the system records
 * encoded, over the gap left at the start, followed by the trailer behind the last record.
 */
#include "dump_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cluster_allocator.h"
#include "dump_geometry.h"
#include "dump_trailer.h"
#include "item_writer.h"
#include "system_records.h"
#include "volume_plan.h"

namespace dorvale::bench {

namespace {

constexpr size_t kRecordsPerWrite = 4096;  // 4 MiB a write

// The output file under a temporary name; renamed into place by Commit, removed otherwise.
class TOutputFile {
public:
    explicit TOutputFile(const std::string& path) : FPath(path), FTemp(path + ".partial") {}
    // Runs on failure paths too: an early return from WriteDump closes the descriptor and removes
    // the partial file. After Commit the descriptor is already -1, so it is not closed twice.
    ~TOutputFile() {
        if (FFd >= 0) ::close(FFd);
        if (!FCommitted) ::unlink(FTemp.c_str());
    }

    bool Open(std::string& error) {
        FFd = ::open(FTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        return FFd >= 0 || Fail("cannot create " + FTemp, error);
    }

    bool WriteAt(const uint8_t* data, size_t size, uint64_t offset, std::string& error) {
        // pwrite may take fewer bytes than asked, so the loop advances all three values by what
        // was written. A result of 0 counts as failure, or the loop could spin forever.
        while (size > 0) {
            const ssize_t n = ::pwrite(FFd, data, size, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return Fail("cannot write " + FTemp, error);
            data += n;
            size -= static_cast<size_t>(n);
            offset += static_cast<uint64_t>(n);
        }
        return true;
    }

    bool Commit(std::string& error) {
        const int fd = FFd;
        // Cleared before close, so the destructor does not close the same number again if close or
        // rename fails.
        FFd = -1;
        // close can report a delayed write error, so it has to succeed before the rename.
        if (::close(fd) != 0) return Fail("cannot write " + FTemp, error);
        if (::rename(FTemp.c_str(), FPath.c_str()) != 0) return Fail("cannot rename to " + FPath, error);
        FCommitted = true;
        return true;
    }

private:
    static bool Fail(const std::string& what, std::string& error) {
        // Reads errno, so call it straight after the failed system call.
        error = what + ": " + std::strerror(errno);
        return false;
    }

    std::string FPath;
    std::string FTemp;
    int FFd = -1;
    bool FCommitted = false;
};

}  // namespace

bool WriteDump(const TDumpOptions& options, TTally& tally, std::string& error) {
    const uint64_t N = options.Records;
    const TVolumePlan plan = PlanVolume(N, options.Seed);
    // Each part gets its own seed derived from the one option, so extra draws in one leave the
    // others' sequences alone.
    TSystemVolume system(N, MixSeed(options.Seed, 1));
    TClusterAllocator clusters(system.FirstUserLcn(), MixSeed(options.Seed, 2));
    TItemWriter items(plan, clusters, tally, MixSeed(options.Seed, 3));
    TOutputFile out(options.Output);
    if (!out.Open(error)) return false;

    std::vector<uint8_t> buffer(kRecordsPerWrite * kRecordSize);
    for (uint64_t first = 0; first < N; first += kRecordsPerWrite) {
        // The last batch may be short: 1,000,000 records make 244 full batches and one of 576.
        const uint64_t count = std::min<uint64_t>(kRecordsPerWrite, N - first);
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t record = first + i;
            uint8_t* slot = buffer.data() + i * kRecordSize;
            // The system records are written last, once the volume's size is known.
            if (record < kFirstUserRecord) continue;
            if (!items.Write(static_cast<uint32_t>(record), slot)) {
                error = "internal error: record " + std::to_string(record) + " did not fit";
                return false;
            }
        }
        if (!out.WriteAt(buffer.data(), count * kRecordSize, first * kRecordSize, error)) return false;
    }

    std::vector<uint8_t> head(static_cast<size_t>(kFirstUserRecord) * kRecordSize);
    if (!system.Write(clusters, head.data(), tally)) {
        error = "internal error: a system record did not fit";
        return false;
    }
    const std::vector<uint8_t> trailer = EncodeTrailer(system.Geometry());
    // The && chain stops at the first failure, so Commit is reached only with both writes done.
    return out.WriteAt(head.data(), head.size(), 0, error) &&
           out.WriteAt(trailer.data(), trailer.size(), N * kRecordSize, error) && out.Commit(error);
}

}  // namespace dorvale::bench
