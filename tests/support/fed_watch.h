// A change watch that reports what the test feeds it (events and notes such as a kernel queue
// overflow), through a pipe the monitor's worker polls; opened through TWatchOptions::Open.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/change_watch.h"

namespace dorvale {

class TFedWatch : public TChangeWatch {
public:
    // State shared by the test's thread, which feeds, and the worker, which reads. Lock guards
    // Events and Notes; the pipe serves to wake the poll.
    struct TFeed {
        TFeed() { EXPECT_EQ(0, ::pipe(Pipe)); }
        int Pipe[2] = {-1, -1};
        std::mutex Lock;
        std::vector<TWatchEvent> Events;
        uint32_t Notes = 0;
        ~TFeed() {
            ::close(Pipe[0]);
            ::close(Pipe[1]);
        }
        void Feed(std::vector<TWatchEvent> events, uint32_t notes) {
            {
                // The lock is released before the byte is written, and the events are queued by
                // then, so a worker woken by the byte finds them.
                const std::lock_guard<std::mutex> hold(Lock);
                for (TWatchEvent& e : events) Events.push_back(std::move(e));
                Notes |= notes;
            }
            const char byte = 1;
            EXPECT_EQ(1, ::write(Pipe[1], &byte, 1));
        }
    };
    explicit TFedWatch(std::shared_ptr<TFeed> feed) : FFeed(std::move(feed)) {}
    int Fd() const override { return FFeed->Pipe[0]; }
    // Takes one byte but everything queued. After two quick feeds the first call may return both
    // batches and the second none, which still counts as success.
    bool Read(std::vector<TWatchEvent>& out, std::string&) override {
        char byte;
        // The read blocks on an empty pipe, so call this once Fd() polls readable.
        EXPECT_EQ(1, ::read(FFeed->Pipe[0], &byte, 1));
        const std::lock_guard<std::mutex> hold(FFeed->Lock);
        for (TWatchEvent& e : FFeed->Events) out.push_back(std::move(e));
        FFeed->Events.clear();
        Note(FFeed->Notes);
        FFeed->Notes = 0;
        return true;
    }

private:
    std::shared_ptr<TFeed> FFeed;
};

inline TWatchOptions FedWatchOptions(std::shared_ptr<TFedWatch::TFeed> feed) {
    TWatchOptions options;
    // The lambda holds the feed, so each opening gives a new watch on the same pipe and queue.
    options.Open = [feed](const std::string&, std::string&) { return std::make_unique<TFedWatch>(feed); };
    return options;
}

}  // namespace dorvale
