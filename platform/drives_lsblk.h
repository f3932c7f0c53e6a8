// File-system labels as lsblk reports them: where udev's label links are missing, lsblk still
// knows what udev's database or, where it may open the device, the device itself says.
// Any thread.
#pragma once
#include <map>
#include <string>
#include <string_view>

namespace dorvale {

// "major:minor" → label, from the JSON of `lsblk --json --list --output MAJ:MIN,LABEL` (nested
// "children" as well); devices without a label are left out. Empty for text that is not such
// JSON.
std::map<std::string, std::string> ParseLsblkLabels(std::string_view json);

// Runs `program` (an absolute path, no shell, no PATH lookup) with those arguments and parses
// its output; empty when it cannot start, fails, or takes longer than a few seconds.
std::map<std::string, std::string> LsblkLabels(const std::string& program = "/usr/bin/lsblk");

}  // namespace dorvale
