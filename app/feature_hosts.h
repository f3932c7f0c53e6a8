// Hosts for features that later fill them: the folder monitor and the
// actions on selected items. Each is a part already, so a feature arrives
// by filling its host, not by adding fields to the window.
#pragma once
#include <string>

#include "window_part.h"

namespace dorvale {

struct TActions;


// The folder the monitor will watch: the last scanned folder or drive, kept across dumps.
class TMonitorHost : public TWindowPart {
public:
    std::string WhatToWatch;
};

// The commands on selected items become available with the first result.
class TItemActionsHost : public TWindowPart {
public:
    explicit TItemActionsHost(const TActions& actions) : FActions(actions) {}
    void ResultChanged(const TNTFS_FILES* result) override;

private:
    const TActions& FActions;
};

}  // namespace dorvale
