// What a program a test starts writes for the test to read. The program writes a temporary
// name and renames it, so the record appears whole; the test waits for the name, never for a
// length of time or for the file merely to exist while it is being written.
#pragma once
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "temp_dir.h"

namespace dorvale {

// Shell commands that write `shellWord` (such as "$1" or "$(pwd)", expanded by the shell) to
// `record` whole. The record's path must hold no single quote.
inline std::string PublishRecordCommand(const std::string& shellWord, const std::string& record) {
    const std::string temporary = record + ".tmp";
    return "printf '%s' " + shellWord + " > '" + temporary + "' && mv '" + temporary + "' '" + record + "'";
}

// The record's text once it has appeared; empty when it did not within a generous minute.
inline std::string AwaitPublished(const std::string& record) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!std::filesystem::exists(record) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ReadText(record);
}

}  // namespace dorvale
