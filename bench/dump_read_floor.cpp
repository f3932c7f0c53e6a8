// dump-read-floor FILE [--threads=N] [--chunk=KIB] [--touch]: how fast this machine reads a
// file from the page cache into buffers of the process, the floor under any scan of a dump.
// Threads claim chunks through one atomic index and read each with pread into a buffer of
// their own, reused for every chunk; --touch also reads one byte of every 1 KiB record, as a
// parser would. Prints the seconds taken and the rate.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct TFloorOptions {
    std::string File;
    unsigned Threads = 1;
    size_t ChunkBytes = 128 * 1024;
    bool Touch = false;
};

bool ParseNumber(const std::string& text, size_t& value) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end && value > 0;
}

bool ParseArgs(int argc, char** argv, TFloorOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        size_t n = 0;
        if (a.rfind("--threads=", 0) == 0 && ParseNumber(a.substr(10), n) && n <= 256)
            options.Threads = static_cast<unsigned>(n);
        else if (a.rfind("--chunk=", 0) == 0 && ParseNumber(a.substr(8), n) && n <= 1024 * 1024)
            options.ChunkBytes = n * 1024;
        else if (a == "--touch")
            options.Touch = true;
        else if (a.rfind("--", 0) != 0 && options.File.empty())
            options.File = a;
        else
            return false;
    }
    return !options.File.empty();
}

// One thread's share: chunks claimed one by one until the file ends. The sum of the touched
// bytes keeps the compiler from leaving the reads of --touch out.
uint64_t ReadShare(int fd, uint64_t size, const TFloorOptions& options, std::atomic<uint64_t>& nextChunk,
                   bool& failed) {
    std::vector<unsigned char> buffer(options.ChunkBytes);
    uint64_t sum = 0;
    for (;;) {
        const uint64_t offset = nextChunk.fetch_add(1, std::memory_order_relaxed) * options.ChunkBytes;
        if (offset >= size) return sum;
        const ssize_t got = ::pread(fd, buffer.data(), options.ChunkBytes, static_cast<off_t>(offset));
        if (got < 0) {
            failed = true;
            return sum;
        }
        if (options.Touch)
            for (ssize_t i = 0; i < got; i += 1024) sum += buffer[static_cast<size_t>(i)];
    }
}

}  // namespace

int main(int argc, char** argv) {
    TFloorOptions options;
    if (!ParseArgs(argc, argv, options)) {
        std::fprintf(stderr, "usage: dump-read-floor FILE [--threads=N] [--chunk=KIB] [--touch]\n");
        return 2;
    }
    const int fd = ::open(options.File.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        std::perror(options.File.c_str());
        return 1;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    std::atomic<uint64_t> nextChunk{0};
    std::vector<char> failures(options.Threads);  // not bits: each thread writes its own
    std::vector<uint64_t> sums(options.Threads);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < options.Threads; ++t)
        threads.emplace_back([&, t] {
            bool failed = false;
            sums[t] = ReadShare(fd, size, options, nextChunk, failed);
            failures[t] = failed;
        });
    for (std::thread& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(fd);
    for (const char failed : failures)
        if (failed) {
            std::fprintf(stderr, "dump-read-floor: a read failed\n");
            return 1;
        }
    uint64_t sum = 0;
    for (uint64_t s : sums) sum += s;
    std::printf("%.3f s  %.2f GB/s  (%u threads, %zu KiB chunks%s, check %llu)\n", seconds,
                static_cast<double>(size) / seconds / 1e9, options.Threads, options.ChunkBytes / 1024,
                options.Touch ? ", touched" : "", static_cast<unsigned long long>(sum % 1000));
    return 0;
}
