// The floor of a folder walk: getdents64 and statx of every entry below a folder, nothing else.
// One thread per CPU this process may use (taskset narrows it) takes folders from one shared
// queue, last in first out; a folder is opened by the thread that lists it, relative to its
// parent's descriptor (kept open while children wait), as the walk does.
// Usage: walk-floor DIR [THREADS]   Prints the entries, the folders, the threads and the seconds.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned kMask = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS |
                           STATX_MTIME;
constexpr int kNoFollow = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
constexpr size_t kBufferSize = 64 * 1024;

struct linux_dirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// An open folder, closed when its listing and every child's open are done.
struct TDir {
    explicit TDir(int fd) : Fd(fd) {}
    ~TDir() { close(Fd); }
    int Fd;
};

struct TFolder {
    std::shared_ptr<TDir> Parent;  // null for the root
    std::string Name;
};

class TQueue {
public:
    void Push(TFolder folder) {
        {
            std::lock_guard lock(FMutex);
            FFolders.push_back(std::move(folder));
            ++FOutstanding;
        }
        FCv.notify_one();
    }
    // False once every folder is listed.
    bool Pop(TFolder& out) {
        std::unique_lock lock(FMutex);
        FCv.wait(lock, [this] { return !FFolders.empty() || FOutstanding == 0; });
        if (FFolders.empty()) return false;
        out = std::move(FFolders.back());
        FFolders.pop_back();
        return true;
    }
    void Done() {
        std::lock_guard lock(FMutex);
        if (--FOutstanding == 0) FCv.notify_all();
    }

private:
    std::mutex FMutex;
    std::condition_variable FCv;
    std::vector<TFolder> FFolders;
    size_t FOutstanding = 0;  // queued or being listed
};

std::atomic<uint64_t> gEntries{0};
std::atomic<uint64_t> gFolders{0};

void ListFolder(TFolder folder, TQueue& queue, uint8_t* buffer) {
    const int fd = folder.Parent ? openat(folder.Parent->Fd, folder.Name.c_str(),
                                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW)
                                 : open(folder.Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    folder.Parent.reset();
    if (fd < 0) {
        std::perror(folder.Name.c_str());
        return;
    }
    auto dir = std::make_shared<TDir>(fd);
    uint64_t entries = 0;
    for (;;) {
        const long n = syscall(SYS_getdents64, fd, buffer, kBufferSize);
        if (n <= 0) break;
        for (long pos = 0; pos < n;) {
            const auto* d = reinterpret_cast<const linux_dirent64*>(buffer + pos);
            pos += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            struct statx sx;
            if (statx(fd, name, kNoFollow, kMask, &sx) != 0) continue;
            ++entries;
            if (!S_ISDIR(sx.stx_mode)) continue;
            gFolders.fetch_add(1, std::memory_order_relaxed);
            queue.Push({dir, name});
        }
    }
    gEntries.fetch_add(entries, std::memory_order_relaxed);
}

int UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [THREADS]\n", argv[0]);
        return 2;
    }
    const int threads = argc > 2 ? std::atoi(argv[2]) : UsableCpus();
    const auto start = std::chrono::steady_clock::now();
    TQueue queue;
    queue.Push({nullptr, argv[1]});
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&queue] {
            auto buffer = std::make_unique<uint8_t[]>(kBufferSize);
            for (TFolder folder; queue.Pop(folder); queue.Done()) ListFolder(std::move(folder), queue, buffer.get());
        });
    for (std::thread& t : pool) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("entries %llu folders %llu threads %d seconds %.4f\n",
                static_cast<unsigned long long>(gEntries.load()), static_cast<unsigned long long>(gFolders.load()),
                threads, seconds);
    return 0;
}
