// Opening a path for reading only once its node is known: the node is held through an O_PATH
// descriptor, which opens nothing (no FIFO blocks, no device acts on an open), checked with
// fstat, and then reopened through that descriptor, so a name or link changed meanwhile cannot
// make us open another node. Any thread.
#pragma once
#include <sys/stat.h>

#include <string>

namespace dorvale {

enum class TNodeKinds { FilesAndBlockDevices, BlockDevices };

struct TNodeOpen {
    int Fd = -1;              // read-only, close-on-exec; -1 on failure
    struct stat Stat {};      // of the node opened
    bool WrongKind = false;   // the node is of another kind and was not opened for reading
    std::string Error;        // why it failed
};

TNodeOpen OpenNodeForReading(const std::string& path, TNodeKinds kinds);

}  // namespace dorvale
