/*
 * Gathers stream output in a fixed buffer and hands it to a descriptor. Overflow, flush and large
 * pieces all pass through Write, which keeps the first error and writes nothing after it.
 * Destruction does not flush, so the owner flushes first and then asks for the error.
 */
#include "fd_output.h"

#include <unistd.h>

#include <cerrno>

namespace dorvale {

int WriteFully(int fd, const char* data, size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno, and trying again could loop forever.
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        data += n;
        count -= static_cast<size_t>(n);
    }
    return 0;
}

TFdOutputBuffer::TFdOutputBuffer(int fd, size_t bufferSize) : FFd(fd), FBuffer(bufferSize) {
    setp(FBuffer.data(), FBuffer.data() + FBuffer.size());
}

bool TFdOutputBuffer::Write(const char* data, size_t count) {
    if (FError == 0) FError = WriteFully(FFd, data, count);
    return FError == 0;
}

bool TFdOutputBuffer::Drain() {
    const bool ok = Write(pbase(), static_cast<size_t>(pptr() - pbase()));
    // The buffer is emptied after a failure too; the kept error tells of the loss.
    setp(FBuffer.data(), FBuffer.data() + FBuffer.size());
    return ok;
}

TFdOutputBuffer::int_type TFdOutputBuffer::overflow(int_type c) {
    if (!Drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize TFdOutputBuffer::xsputn(const char* data, std::streamsize count) {
    const auto n = static_cast<size_t>(count);
    // With 10 bytes of room, 10 are copied and 11 cause a drain.
    if (n <= static_cast<size_t>(epptr() - pptr())) {
        traits_type::copy(pptr(), data, n);
        pbump(static_cast<int>(n));
        return count;
    }
    // Large pieces go straight to the descriptor after what is buffered.
    if (!Drain() || !Write(data, n)) return 0;
    return count;
}

int TFdOutputBuffer::sync() { return Drain() ? 0 : -1; }

}  // namespace dorvale
