#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli_args.h"
#include "program_dir.h"
#include "scan_command.h"
#include "upcase.h"

namespace {

// What the engine does not turn into an error of its own (no memory, no thread) ends the
// command with one line instead of an abort.
int RunCommand(const dorvale::cli::TCliArgs& args) {
    using namespace dorvale::cli;
    try {
        dorvale::LoadUpcaseTable(dorvale::ProgramDir());
        switch (args.Command) {
            case TCommand::Scan: return RunScan(args);
            case TCommand::Diff: return RunDiff(args);
            default: return RunDumpMft(args);
        }
    } catch (const std::bad_alloc&) {
        std::fputs("dorvale-cli: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dorvale-cli: %s\n", e.what());
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace dorvale::cli;
    std::vector<std::string> words(argv + 1, argv + argc);
    TCliArgs args;
    std::string error;
    if (!ParseCliArgs(words, args, error)) {
        std::fprintf(stderr, "dorvale-cli: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (args.Command == TCommand::Help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return RunCommand(args);
}
