// The commands of dorvale-cli. Each returns the process exit status.
#pragma once
#include "cli_args.h"

namespace dorvale::cli {

int RunScan(const TCliArgs& args);
int RunDiff(const TCliArgs& args);
int RunDumpMft(const TCliArgs& args);

}  // namespace dorvale::cli
