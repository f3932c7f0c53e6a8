// A descriptor on which the kernel reports every change of this process's mount table (a
// volume mounted, moved or removed) as an exceptional condition (POLLPRI): for poll, or a
// QSocketNotifier of type Exception. Each change is reported once; nothing needs reading.
#pragma once

namespace dorvale {

class TMountTableWatch {
public:
    TMountTableWatch();
    ~TMountTableWatch();
    TMountTableWatch(const TMountTableWatch&) = delete;
    TMountTableWatch& operator=(const TMountTableWatch&) = delete;

    // -1 when the mount table could not be opened.
    int Fd() const { return FFd; }
    // Whether a change arrived within `timeoutMs` (0: only what is already there).
    bool WaitForChange(int timeoutMs) const;

private:
    int FFd = -1;
};

}  // namespace dorvale
