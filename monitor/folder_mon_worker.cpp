/*
 * Reads one folder's change events on its own thread and passes them on in batches. The
 * constructor starts Execute, which opens the watch and stays in Watch, waiting on both the watch
 * and an eventfd until Stop is called or the watch fails. Hand puts each batch into the shared
 * queue and asks for a delivery when the queue was empty. Stop only sets a flag and writes the
 * eventfd; the destructor is what waits for the thread.
 */
#include "folder_mon_worker.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace dorvale {

namespace {

TFolderAction ActionOf(TWatchAction a) {
    switch (a) {
        case TWatchAction::Added: return TFolderAction::faNew;
        case TWatchAction::Removed: return TFolderAction::faRemoved;
        case TWatchAction::Modified: return TFolderAction::faModified;
        case TWatchAction::RenamedOld: return TFolderAction::faRenamedOld;
        case TWatchAction::RenamedNew: return TFolderAction::faRenamedNew;
    }
    return TFolderAction::faModified;
}

void AddNotes(uint32_t notes, std::vector<TMonitorNote>& out) {
    if (notes & kNoteWatchLimit) out.push_back(TMonitorNote::WatchLimit);
    if (notes & kNoteOverflow) out.push_back(TMonitorNote::Overflow);
}

}  // namespace

TFolderMonWorker::TFolderMonWorker(std::string folder, TWatchOptions options, uint64_t generation,
                                   std::shared_ptr<TChangeQueue> queue, std::function<void()> onPending)
    : FFolder(std::move(folder)), FOptions(options), FGeneration(generation), FQueue(std::move(queue)),
      FOnPending(std::move(onPending)) {
    FWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FWake < 0) throw std::runtime_error(std::string("Cannot start the folder monitor: ") + std::strerror(errno));
    // The options point at this object's own flag, so the worker has to stay at its address while
    // the thread runs.
    FOptions.Cancel = &FStopping;
    // Started last, because Execute uses the members set above at once.
    FThread = std::thread([this] { Execute(); });
}

TFolderMonWorker::~TFolderMonWorker() {
    Stop();
    // The eventfd may be closed only after the join, since the thread can still be polling it
    // until then.
    if (FThread.joinable()) FThread.join();
    ::close(FWake);
}

void TFolderMonWorker::Stop() {
    // Only the first call writes to the eventfd; later ones, such as the destructor's after
    // Deactivate, return here.
    if (FStopping.exchange(true)) return;
    const uint64_t one = 1;
    ssize_t written;
    do written = ::write(FWake, &one, sizeof one);
    while (written < 0 && errno == EINTR);
}

void TFolderMonWorker::Execute() {
    try {
        std::string error;
        std::unique_ptr<TChangeWatch> watch = OpenChangeWatch(FFolder, FOptions, error);
        // Nothing to read from: end instead of retrying, and say so.
        if (!watch && !FStopping.load()) SayCannotWatch();
        if (watch) Watch(*watch);
    } catch (const std::exception&) {
        // Out of memory for the watch's maps: this activation watches no more.
        FWatching = false;
        SayCannotWatch();
    }
    // Reached after a failed open or a caught exception too, so a worker that ended early also
    // counts as finished.
    FFinished = true;
}

void TFolderMonWorker::SayCannotWatch() noexcept {
    try {
        Hand({FGeneration, {}, {TMonitorNote::CannotWatch}});
    } catch (const std::exception&) {
        // With no memory left even for the note, the status stays as it was.
    }
}

void TFolderMonWorker::Watch(TChangeWatch& watch) {
    std::vector<TWatchEvent> events;
    TChangeBatch opening{FGeneration, {}, {}};
    AddNotes(watch.TakeNotes(), opening.Notes);
    Hand(std::move(opening));
    FWatching = true;
    while (!FStopping.load()) {
        pollfd fds[2] = {{watch.Fd(), POLLIN, 0}, {FWake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            SayCannotWatch();
            return;
        }
        // Stopping wins over events that are ready at the same time; they stay unread.
        if (fds[1].revents != 0 || FStopping.load()) return;
        events.clear();
        std::string error;
        const bool ok = watch.Read(events, error);
        TChangeBatch batch{FGeneration, {}, {}};
        batch.Items.reserve(events.size());
        for (TWatchEvent& e : events) batch.Items.push_back({std::move(e.Path), ActionOf(e.Action)});
        AddNotes(watch.TakeNotes(), batch.Notes);
        // Goes into the same batch as the events read before the failure, and DeliverPending
        // reports a batch's items before its notes.
        if (!ok) batch.Notes.push_back(TMonitorNote::CannotWatch);
        Hand(std::move(batch));
        if (!ok) return;
    }
}

void TFolderMonWorker::Hand(TChangeBatch batch) {
    if (FQueue->Push(std::move(batch)) && FOnPending) FOnPending();
}

}  // namespace dorvale
