// The translation keys the program shows, collected from its sources.
#pragma once
#include <set>
#include <string>
#include <string_view>

namespace dorvale {

// The keys one C++ source shows: every literal passed straight to a lookup (Tr, TrPlural,
// Translate, TranslatePlural) and every literal holding Chinese text, since tables of keys
// are looked up later through a variable. Adjacent literals count as one; comments are skipped.
std::set<std::string> ShownKeys(std::string_view source);

// The keys of every .cpp and .h below `root` outside the folders that show no translated
// text (tests, the engine, the CLI and the like) and outside build folders.
std::set<std::string> ShownKeysOfTree(const std::string& root);

}  // namespace dorvale
