// The language folders of a catalog folder (<dir>/<code>/LC_MESSAGES/default.mo). Folder names
// are listed sorted, since the system lists them in no order, and a code finds its folder
// whatever the folder's case. Any thread.
#pragma once
#include <string>
#include <vector>

namespace dorvale {

// Every sub-folder of `dir` whose name does not begin with ".", sorted by byte value; empty
// when `dir` cannot be listed.
std::vector<std::string> ListCatalogFolders(const std::string& dir);

// The folder of `dir` named `name` without regard to ASCII case, an exact match first; empty
// when there is none.
std::string FindCatalogFolder(const std::string& dir, const std::string& name);

}  // namespace dorvale
