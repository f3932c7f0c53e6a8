#include <cstdio>
#include <string>
#include <vector>

#include "cli_args.h"
#include "program_dir.h"
#include "scan_command.h"
#include "upcase.h"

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
    dorvale::LoadUpcaseTable(dorvale::ProgramDir());
    return args.Command == TCommand::Scan ? RunScan(args) : RunDumpMft(args);
}
