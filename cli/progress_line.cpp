/*
 * Keeps one line on stderr that each active Show redraws in place and that Clear or the destructor
 * erases; FShown keeps Clear from erasing when nothing was drawn.
 */
#include "progress_line.h"

#include <unistd.h>

#include <cstdio>

namespace dorvale::cli {

TProgressLine::TProgressLine(bool wanted) : FActive(wanted && ::isatty(STDERR_FILENO) == 1) {}

TProgressLine::~TProgressLine() { Clear(); }

void TProgressLine::Show(const std::string& text) {
    if (!FActive) return;
    std::fprintf(stderr, "\r\033[K%s", text.c_str());
    std::fflush(stderr);
    FShown = true;
}

void TProgressLine::Clear() {
    if (!FShown) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    FShown = false;
}

}  // namespace dorvale::cli
