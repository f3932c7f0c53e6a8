// The entries of a gettext catalog (.po), and the shown keys it has no text for.
#pragma once
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dorvale {

// msgid -> msgstr (the first form of an entry with a plural). Fuzzy entries, which msgfmt
// leaves out, and the header are left out.
std::map<std::string, std::string> ReadCatalog(std::string_view po);

// The keys that have no entry in `catalog` or an empty text, in key order.
std::vector<std::string> MissingKeys(const std::set<std::string>& keys,
                                     const std::map<std::string, std::string>& catalog);

}  // namespace dorvale
