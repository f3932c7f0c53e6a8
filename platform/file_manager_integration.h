// The file-manager integration files under $XDG_DATA_HOME: the folder entry
// (applications/dorvale-folder.desktop), the KDE service menu (kio/servicemenus/dorvale.desktop)
// and the GNOME Files script (nautilus/scripts/Dorvale). Any thread; no Qt.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace dorvale {

// $XDG_DATA_HOME when it is absolute, else $HOME/.local/share; empty when neither is known.
std::string DataHome(const std::function<const char*(const char*)>& getenv);

// The three files' paths below `dataHome`.
std::vector<std::string> IntegrationFiles(const std::string& dataHome);

// `enable`: writes the three files for `programPath`, each replaced whole; otherwise removes
// them (a missing file is no error). The folders below `dataHome` must be real folders: a
// link among them is refused, never written through. Root acting for the user pkexec names
// touches nothing and answers true: the user's own start writes the files. False with
// `error` at the first failure.
bool UpdateFileManagerIntegration(bool enable, const std::string& programPath, const std::string& dataHome,
                                  std::string& error);

}  // namespace dorvale
