// Whole writes to a descriptor, and an output stream buffer over one that keeps the reason of
// a failed write (a full disk, a quota), which an ostream alone loses. One thread.
#pragma once
#include <streambuf>
#include <vector>

namespace dorvale {

// Writes all `count` bytes, going on after short writes and EINTR. errno of the failure
// (ENOSPC when the descriptor takes nothing), else 0.
int WriteFully(int fd, const char* data, size_t count);

class TFdOutputBuffer final : public std::streambuf {
public:
    TFdOutputBuffer(int fd, size_t bufferSize);
    // errno of the first failed write, 0 while every write succeeded.
    int Error() const { return FError; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;
    int sync() override;

private:
    bool Write(const char* data, size_t count);
    bool Drain();

    int FFd;
    int FError = 0;
    std::vector<char> FBuffer;
};

}  // namespace dorvale
