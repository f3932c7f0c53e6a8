// The window's one busy state: long work that lets window events run (a scan, later the
// file list, the treemap and dumps) holds it, and whatever would free or replace the result
// (closing, a new scan, a page change, a dump) asks it first. UI thread only.
#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace dorvale {

class TBusyState {
public:
    // Held for the length of one piece of long work; `cancel` asks that work to stop.
    class TGuard {
    public:
        TGuard(TBusyState& state, std::function<void()> cancel) : FState(state) { FState.Enter(std::move(cancel)); }
        ~TGuard() { FState.Leave(); }
        TGuard(const TGuard&) = delete;
        TGuard& operator=(const TGuard&) = delete;

    private:
        TBusyState& FState;
    };

    bool Busy() const { return FDepth > 0; }

    // Runs `action` now when idle; otherwise cancels the work and runs it once the work has
    // unwound, so the result is never freed under running code.
    void WhenIdle(std::function<void()> action) {
        if (!Busy()) {
            action();
            return;
        }
        FPending.push_back(std::move(action));
        if (FCancel) FCancel();
    }

private:
    void Enter(std::function<void()> cancel) {
        if (FDepth++ == 0) FCancel = std::move(cancel);
    }
    void Leave() {
        if (--FDepth > 0) return;
        FCancel = nullptr;
        auto pending = std::move(FPending);
        FPending.clear();
        for (auto& action : pending) action();
    }

    int FDepth = 0;
    std::function<void()> FCancel;
    std::vector<std::function<void()>> FPending;
};

}  // namespace dorvale
