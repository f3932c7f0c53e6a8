// Splitting read-mostly work over threads. The call blocks until every range is done;
// the bodies must not touch shared state but their own range.
#pragma once
#include <cstddef>
#include <functional>

namespace dorvale {

// Calls body(part, parts) once for each part in [0, parts) on its own thread (part 0 on the
// caller's), where parts = min(wanted, hardware threads, 8), at least 1; returns parts. Parts
// whose thread cannot be started run on the caller's thread after part 0.
size_t RunInParts(size_t wanted, const std::function<void(size_t part, size_t parts)>& body);

}  // namespace dorvale
