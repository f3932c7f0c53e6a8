// The translation keys the program shows, collected from its sources, and the entries of a
// gettext catalog, so that a test can tell which shown keys a catalog lacks.
#pragma once
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dorvale {

// The keys one C++ source shows: every literal passed straight to a lookup (Tr, TrPlural,
// Translate, TranslatePlural) and every literal holding Chinese text, since tables of keys
// are looked up later through a variable. Adjacent literals count as one; comments are skipped.
std::set<std::string> ShownKeys(std::string_view source);

// The keys of every .cpp and .h below `root` outside the folders that show no translated
// text (tests, the engine, the CLI and the like) and outside build folders.
std::set<std::string> ShownKeysOfTree(const std::string& root);

// msgid -> msgstr (the first form of an entry with a plural). Fuzzy entries, which msgfmt
// leaves out, and the header are left out.
std::map<std::string, std::string> ReadCatalog(std::string_view po);

// The keys that have no entry in `catalog` or an empty text, in key order.
std::vector<std::string> MissingKeys(const std::set<std::string>& keys,
                                     const std::map<std::string, std::string>& catalog);

}  // namespace dorvale
