/*
 * Looks for an overlap first by comparing the two paths' nodes, then by asking the loop driver,
 * and returns the first reason found.
 */
#include "output_overlap.h"

#include <sys/stat.h>

#include "loop_device.h"

namespace dorvale {

namespace {

bool SameFile(const std::string& a, const std::string& b) {
    struct stat x {}, y {};
    if (::stat(a.c_str(), &x) != 0 || ::stat(b.c_str(), &y) != 0) return false;
    if (x.st_dev == y.st_dev && x.st_ino == y.st_ino) return true;
    // Two nodes for one disk can differ in inode yet share st_rdev, which has meaning only for
    // device nodes.
    return S_ISBLK(x.st_mode) && S_ISBLK(y.st_mode) && x.st_rdev == y.st_rdev;
}

}  // namespace

std::string SourceOverlap(const std::string& source, const std::string& output) {
    if (SameFile(source, output)) return output + " is " + source + " itself; the dump would replace it";
    if (IsLoopBackingFile(source, output)) return output + " is the image behind " + source + "; the dump would replace it";
    return {};
}

}  // namespace dorvale
