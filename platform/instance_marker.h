// Marks a running instance under a name other processes can see: an abstract-namespace Unix
// socket bound to that name. Call once at start; the socket stays open for the process' life.
#pragma once
#include <string>

namespace dorvale {

// The socket's descriptor, or -1 when the name could not be taken (another instance holds it).
int HoldInstanceMarker(const std::string& name);

}  // namespace dorvale
