// A read-only loop device over an image for one test, detached afterwards; Device() is empty
// where none could be set up (no root, no loop devices).
#pragma once
#include <cstdlib>
#include <string>

#include "command_output.h"

namespace dorvale {

class TLoopDevice {
public:
    explicit TLoopDevice(const std::string& image) {
        FDevice = CommandOutput("losetup -f --show -r '" + image + "' 2>/dev/null");
    }
    ~TLoopDevice() {
        if (!FDevice.empty()) std::system(("losetup -d '" + FDevice + "'").c_str());
    }
    TLoopDevice(const TLoopDevice&) = delete;
    TLoopDevice& operator=(const TLoopDevice&) = delete;
    const std::string& Device() const { return FDevice; }

private:
    std::string FDevice;
};

}  // namespace dorvale
