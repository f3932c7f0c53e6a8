// The two back ends behind OpenChangeWatch.
#pragma once
#include <memory>
#include <string>

#include "change_watch.h"

namespace dorvale {

std::unique_ptr<TChangeWatch> OpenInotifyWatch(const std::string& folder, const TWatchOptions& options,
                                               std::string& error);
// Null with `error` when the process may not mark the folder's file system.
std::unique_ptr<TChangeWatch> OpenFanotifyWatch(const std::string& folder, const TWatchOptions& options,
                                                std::string& error);

}  // namespace dorvale
