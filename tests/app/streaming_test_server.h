// An HTTP server on 127.0.0.1 on a thread of its own, for answers that never end: a chunked
// body sent as fast as the connection takes it (a flood), or one byte at a time (a drip). It
// counts the bytes the connections took, so a test sees how much the client let in whatever its
// own thread is doing, and ends each answer once the client hangs up. One connection at a time.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace dorvale {

class TStreamingServer {
public:
    enum class TKind { Flood, Drip };

    // A held server answers only once released, so that a test can first stop its own thread.
    explicit TStreamingServer(TKind kind, bool held = false) : FKind(kind), FHeld(held) {
        FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
        EXPECT_EQ(::listen(FListener, 4), 0) << std::strerror(errno);
        ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length);
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    ~TStreamingServer() {
        FStop = true;
        FThread.join();
        ::close(FListener);
    }

    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/update.txt").arg(FPort); }
    bool RequestArrived() const { return FRequests > 0; }
    void Release() { FHeld = false; }
    // Bytes of the answers the connections took so far.
    uint64_t BytesSent() const { return FSent; }
    // Waits on the calling thread, without running its events, until the client stopped taking
    // bytes for a second, took more than `limit`, or hung up; false if none of it came.
    bool WaitUntilHeldBackOrPast(uint64_t limit) {
        std::unique_lock lock(FMutex);
        return FChanged.wait_for(lock, std::chrono::seconds(60),
                                 [&] { return FStalled || FHungUp || FSent > limit; });
    }
    bool HungUp() const { return FHungUp; }

private:
    static constexpr int kPollMs = 50;
    static constexpr int kIdlePollsForStall = 20;

    void Serve() {
        for (int client; (client = Accept()) >= 0;) {
            // A small send buffer keeps what the server side holds out of the count.
            const int sendBuffer = 16 * 1024;
            ::setsockopt(client, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
            if (ReadHead(client) && AwaitRelease()) Answer(client);
            Notify([this] { FHungUp = true; });
            ::close(client);
        }
    }

    int Accept() {
        pollfd p{FListener, POLLIN, 0};
        while (!FStop)
            if (::poll(&p, 1, kPollMs) > 0) return ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
        return -1;
    }

    bool ReadHead(int client) {
        std::string head;
        pollfd p{client, POLLIN, 0};
        while (!FStop && head.find("\r\n\r\n") == std::string::npos) {
            if (::poll(&p, 1, kPollMs) <= 0) continue;
            char buffer[4096];
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) return false;
            head.append(buffer, static_cast<size_t>(got));
        }
        return !FStop;
    }

    bool AwaitRelease() {
        ++FRequests;
        while (FHeld && !FStop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return !FStop;
    }

    void Answer(int client) {
        std::string pending = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
        const std::string chunk = FKind == TKind::Flood ? "4000\r\n" + std::string(0x4000, '#') + "\r\n" : "1\r\n#\r\n";
        int idlePolls = 0;
        while (!FStop) {
            if (pending.empty()) pending = chunk;
            pollfd p{client, POLLOUT, 0};
            if (::poll(&p, 1, kPollMs) <= 0) {
                if (++idlePolls == kIdlePollsForStall) Notify([this] { FStalled = true; });
                continue;
            }
            if ((p.revents & (POLLERR | POLLHUP)) != 0) return;
            const ssize_t sent = ::send(client, pending.data(), FKind == TKind::Flood ? pending.size() : 1,
                                        MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && errno != EAGAIN && errno != EINTR) return;
            if (sent <= 0) continue;
            idlePolls = 0;
            pending.erase(0, static_cast<size_t>(sent));
            Notify([this, sent] { FSent += static_cast<uint64_t>(sent); });
            if (FKind == TKind::Drip) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
    }

    template <class F>
    void Notify(F&& change) {
        {
            std::lock_guard lock(FMutex);
            change();
        }
        FChanged.notify_all();
    }

    const TKind FKind;
    std::atomic<bool> FHeld;
    std::atomic<int> FRequests{0};
    int FListener = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<uint64_t> FSent{0};
    std::atomic<bool> FStalled{false};
    std::atomic<bool> FHungUp{false};
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::thread FThread;
};

}  // namespace dorvale
