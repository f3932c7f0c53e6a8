// An output stream buffer over a descriptor that keeps the reason of a failed write (a full
// disk, a quota), which an ostream alone loses. One thread.
#pragma once
#include <streambuf>
#include <vector>

namespace dorvale {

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
    bool WriteAll(const char* data, size_t count);
    bool Drain();

    int FFd;
    int FError = 0;
    std::vector<char> FBuffer;
};

}  // namespace dorvale
