// The window's one busy state: every kind of long work (a scan, the one-shot MFT reader, a
// file-list load, deletes, the MFT dump, the elevated restart) holds it while it runs, and
// whatever would free or replace the result (closing, a new scan, a page change, a dump) asks
// it first. Observers hear when work starts and when the last of it ended, so the window's
// parts and commands follow the state instead of checking it in each handler. UI thread only.
#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace dorvale {

enum class TBusyWork { Scan, MftReader, FileList, Delete, Dump, Restart, Other };

class TBusyState {
public:
    // Held for the length of one piece of long work; `cancel` asks that work to stop.
    class TGuard {
    public:
        TGuard(TBusyState& state, std::function<void()> cancel, TBusyWork work = TBusyWork::Other) : FState(state) {
            FState.Enter(std::move(cancel), work);
        }
        ~TGuard() { FState.Leave(); }
        TGuard(const TGuard&) = delete;
        TGuard& operator=(const TGuard&) = delete;

    private:
        TBusyState& FState;
    };

    bool Busy() const { return FDepth > 0; }
    // The outermost running work; meaningful while Busy.
    TBusyWork Work() const { return FWork; }
    // Asks the outermost running work to stop (the Cancel button); nothing when idle.
    void Cancel() const {
        if (FCancel) FCancel();
    }

    // `observer(true)` when work starts while idle, `observer(false)` when the last work ended,
    // before what waited in WhenIdle runs.
    void Observe(std::function<void(bool busy)> observer) { FObservers.push_back(std::move(observer)); }

    // Runs `action` now when idle; otherwise cancels the work and runs it once the work has
    // unwound, so the result is never freed under running code.
    void WhenIdle(std::function<void()> action) {
        if (!Busy()) {
            action();
            return;
        }
        FPending.push_back(std::move(action));
        Cancel();
    }

private:
    void Enter(std::function<void()> cancel, TBusyWork work) {
        if (FDepth++ > 0) return;
        FCancel = std::move(cancel);
        FWork = work;
        Tell(true);
    }
    void Leave() {
        if (--FDepth > 0) return;
        FCancel = nullptr;
        Tell(false);
        auto pending = std::move(FPending);
        FPending.clear();
        for (auto& action : pending) action();
    }
    void Tell(bool busy) const {
        for (const auto& observer : FObservers) observer(busy);
    }

    int FDepth = 0;
    TBusyWork FWork = TBusyWork::Other;
    std::function<void()> FCancel;
    std::vector<std::function<void()>> FPending;
    std::vector<std::function<void(bool)>> FObservers;
};

}  // namespace dorvale
