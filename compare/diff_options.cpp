#include "diff_options.h"

namespace dorvale {

namespace {

// NTFS names, compared as the volume compares them: a volume, a dump or a snapshot of either.
bool NtfsNames(const TNTFS_FILES& scan) { return !scan.Traits().PosixNames; }

}  // namespace

bool SameSource(const TNTFS_FILES& before, const TNTFS_FILES& after) {
    if (NtfsNames(before) != NtfsNames(after)) return false;
    if (NtfsNames(after))
        return after.Traits().VolumeSerial != 0 && before.Traits().VolumeSerial == after.Traits().VolumeSerial;
    return before.Root() && after.Root() && before.GetFullPath(before.Root()) == after.GetFullPath(after.Root());
}

TDiffOptions DiffOptionsFor(const TNTFS_FILES& before, const TNTFS_FILES& after) {
    TDiffOptions options;
    options.FoldCase = NtfsNames(after);
    const bool kept = NtfsNames(after) || (before.Table().KeepsIdentities() && after.Table().KeepsIdentities());
    options.MatchIdentity = SameSource(before, after) && kept;
    options.IdentitiesReused = !NtfsNames(after);
    return options;
}

}  // namespace dorvale
