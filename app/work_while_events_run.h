// Window events during long work on the UI thread: LetWindowEventsRun handles what is queued
// now; RunWhileEventsRun runs the work on a helper thread while the UI thread keeps handling
// window events in 10 ms waits, so the window paints and Cancel answers. Without a thread to be
// had, the work runs on the caller's thread, without events. UI thread. (The scan needs
// neither: it runs on its own thread and posts its progress.)
#pragma once
#include <QCoreApplication>
#include <chrono>
#include <future>
#include <system_error>
#include <thread>

namespace dorvale {

inline void LetWindowEventsRun() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// Returns what `work` returned; `betweenWaits` runs before each round of events (progress).
template <class TWork, class TBetween>
auto RunWhileEventsRun(TWork work, TBetween betweenWaits) -> decltype(work()) {
    using TResult = decltype(work());
    std::promise<TResult> finished;
    std::future<TResult> result = finished.get_future();
    std::thread worker;
    try {
        worker = std::thread([&] { finished.set_value(work()); });
    } catch (const std::system_error&) {
        return work();
    }
    while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        betweenWaits();
        LetWindowEventsRun();
    }
    worker.join();
    return result.get();
}

template <class TWork>
auto RunWhileEventsRun(TWork work) -> decltype(work()) {
    return RunWhileEventsRun(work, [] {});
}

}  // namespace dorvale
