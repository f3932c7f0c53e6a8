// Whether a dump's output would replace the volume it is read from. Any thread.
#pragma once
#include <string>

namespace dorvale {

// Why writing `output` would replace the volume read from `source`, or empty: both name one
// file or one block device (links followed, hard links alike), or `output` is the image behind
// the loop device `source`. Paths that do not exist overlap nothing.
std::string SourceOverlap(const std::string& source, const std::string& output);

}  // namespace dorvale
