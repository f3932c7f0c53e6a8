#include "ntfs_files.h"

namespace dorvale {

void TNTFS_FILES::WalkFolders() { SetError("Folder walks are not available yet"); }

}  // namespace dorvale
