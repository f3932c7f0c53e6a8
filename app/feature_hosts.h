// The host the folder monitor fills: a part already, so the feature arrives by filling it,
// not by adding fields to the window.
#pragma once
#include <string>

#include "window_part.h"

namespace dorvale {

// The folder the monitor will watch: the last scanned folder or drive, kept across dumps.
class TMonitorHost : public TWindowPart {
public:
    std::string WhatToWatch;
};

}  // namespace dorvale
