// The one-shot MFT reader: a program started (through pkexec) to write a volume's MFT dump
// to its standard output. The dump's geometry comes last, so the stream is spooled into an
// anonymous memory file and opened as a dump once whole. One thread.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "byte_source.h"

namespace dorvale {

class TMftReaderStream {
public:
    // Refused: pkexec did not run the reader (its status 126: the question was dismissed or
    // declined; 127: not authorised, or no one could be asked).
    enum class TStep { Reading, Finished, Failed, Refused };

    TMftReaderStream() = default;
    ~TMftReaderStream();
    TMftReaderStream(const TMftReaderStream&) = delete;
    TMftReaderStream& operator=(const TMftReaderStream&) = delete;

    // Starts `argv`; argv[0] is the program's path, never searched in PATH. False with `error`
    // when it could not start.
    bool Start(const std::vector<std::string>& argv, std::string& error);
    // Spools what has arrived, waiting at most `waitMs` for more.
    TStep Pump(int waitMs);
    uint64_t Received() const { return FReceived; }
    // Ends the reader without waiting for it: it dies on its next write to the closed pipe; a
    // pkexec still asking for the password gets SIGTERM. It is reaped on a helper thread
    // whenever it ends. Pump then answers Failed.
    void Cancel();
    bool Cancelled() const { return FCancelled; }
    // The running reader's process id; -1 once it ended or was let go.
    pid_t Pid() const { return FPid; }
    // After Failed or Refused: why, in the reader's own words where it said any.
    const std::string& Error() const { return FError; }
    // After Finished: the spooled dump. Null with `error` when it cannot be opened.
    std::unique_ptr<TByteSource> TakeDump(std::string& error);

private:
    TStep Fail(const std::string& error);
    TStep AwaitEnd(int waitMs);
    void EndReader();
    void CloseAll();

    pid_t FPid = -1;
    int FPipe = -1;
    int FProcess = -1;  // a pidfd of the reader, readable once it ended
    int FSpool = -1;
    int FErrors = -1;
    std::vector<uint8_t> FPiece;
    uint64_t FReceived = 0;
    bool FCancelled = false;
    bool FRefused = false;
    std::string FError;
};

}  // namespace dorvale
