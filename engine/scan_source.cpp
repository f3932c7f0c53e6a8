// The one decision from a target to its source, for the window and the command line alike.
#include "scan_source.h"

#include <optional>

#include "file_kind.h"
#include "platform/byte_source.h"
#include "platform/file_system_space.h"
#include "platform/folder_target.h"
#include "platform/mountinfo.h"
#include "platform/names.h"
#include "scan_sources.h"
#include "snapshot_source.h"

namespace dorvale {

namespace {

TCreateOptions CreateOptionsOf(const TScanSourceOptions& options) {
    TCreateOptions create;
    create.UseRecordQuery = options.UseRecordQuery;
    return create;
}

// A walk whose root cannot be opened would only give an empty table.
std::unique_ptr<TScanSource> OpenWalk(const std::string& folder, const TScanSourceOptions& options,
                                      std::string& error) {
    // Tested up front so that the caller gets an error at opening. The reason goes into a separate
    // string, so that error is written only on failure and carries the folder's name.
    std::string failure;
    if (!CanOpenFolder(folder, failure)) {
        error = "Cannot walk " + folder + ": " + failure;
        return nullptr;
    }
    TWalkOptions walk;
    walk.Threads = options.WalkThreads;
    walk.Calls = options.Calls;
    walk.Exclude = options.Exclude;
    return std::make_unique<TWalkSource>(folder, walk);
}

std::unique_ptr<TScanSource> OpenFile(const std::string& target, const TCreateOptions& options,
                                      std::string& error) {
    std::string openError;
    auto file = OpenByteSource(target, openError);
    if (!file) {
        error = "Could not open " + target + ", Error: " + openError;
        return nullptr;
    }
    std::unique_ptr<TNTFS_FILES> scanner;
    std::string failure;
    // A block device counts as a volume without its content being classified; only other files are
    // examined. This must happen before the switch, whose cases move the file away.
    const TFileKind kind = file->IsBlockDevice() ? TFileKind::Volume : ClassifyFile(*file, failure);
    switch (kind) {
    case TFileKind::Volume:
        // An image has no mount point here, so a fixed root and a backslash are passed, where
        // OpenMount passes the mount point and a slash.
        scanner = TNTFS_FILES::CreateVolume(std::move(file), target, u"C:", u'\\', error, options);
        break;
    case TFileKind::Dump:
        scanner = TNTFS_FILES::CreateDump(std::move(file), target, error);
        break;
    case TFileKind::NcduExport:
        // Exports and snapshots have sources of their own and return at once; only volumes and
        // dumps leave the switch with a scanner to wrap.
        return std::make_unique<TNcduSource>(std::move(file), target);
    case TFileKind::Snapshot:
        return OpenSnapshotSource(std::move(file), target, error);
    case TFileKind::Unreadable:
        error = "Could not read " + target + ", Error: " + failure;
        return nullptr;
    case TFileKind::Neither:
        error = target + " is neither an NTFS volume nor an MFT dump";
        return nullptr;
    }
    // A null scanner means creation failed; it was given error to fill, so null is passed on
    // without another message.
    return scanner ? std::make_unique<TMftSource>(std::move(scanner)) : nullptr;
}

}  // namespace

std::unique_ptr<TMftSource> TMftSource::OpenMount(const TMountEntry& mount, const TCreateOptions& options,
                                                  std::string& error) {
    std::string openError;
    auto volume = OpenByteSource(mount.Source, openError);
    if (!volume) {
        error = "Could not open volume " + mount.Source + ", Error: " + openError;
        return nullptr;
    }
    auto scanner = TNTFS_FILES::CreateVolume(std::move(volume), mount.Source, BytesToUtf16(mount.MountPoint), u'/',
                                             error, options);
    if (!scanner) return nullptr;
    // Free space comes from the mounted file system in bytes and is stored in whole clusters,
    // rounded down: 10 GiB free with 4096-byte clusters gives 2621440. If the query fails or the
    // cluster size is zero, the value CreateVolume left stays.
    const uint32_t cluster = scanner->FVolData.BytesPerCluster;
    const std::optional<TFileSystemSpace> space = QueryFileSystemSpace(mount.MountPoint);
    if (space && cluster > 0) scanner->FVolData.FreeClusters = static_cast<int64_t>(space->Free / cluster);
    return std::make_unique<TMftSource>(std::move(scanner));
}

std::unique_ptr<TScanSource> OpenScanSource(const std::string& target, const TScanSourceOptions& options,
                                            std::string& error) {
    std::string folderError;
    // The folder test comes first because every choice depends on it; its reason is reported only
    // when a walk was demanded.
    const bool folder = IsFolderTarget(target, folderError);
    if (options.Choice == TSourceChoice::Walk) {
        if (folder) return OpenWalk(target, options, error);
        error = "Cannot walk " + target + ": " + folderError;
        return nullptr;
    }
    // Anything that is not a folder is opened as a file, under Auto and Mft alike, so Mft also
    // accepts exports and snapshots here.
    if (!folder) return OpenFile(target, CreateOptionsOf(options), error);
    const std::optional<TMountEntry> mount = FindNtfsMount(target);
    if (options.Choice == TSourceChoice::Mft) {
        // An explicit Mft choice returns OpenMount's result even when null, so it never turns into
        // a walk.
        if (mount) return TMftSource::OpenMount(*mount, CreateOptionsOf(options), error);
        error = "Could not open volume " + target + ", Error: not the mount point of an NTFS volume";
        return nullptr;
    }
    if (mount) {
        std::string mftError;
        // Auto treats a failed volume read as a reason to walk. The message is kept apart in
        // mftError, so error stays untouched if the walk then succeeds.
        if (auto source = TMftSource::OpenMount(*mount, CreateOptionsOf(options), mftError)) return source;
        // Written only when an NTFS mount was found but could not be opened; otherwise the
        // caller's string is left as it was.
        if (options.FallbackNote) *options.FallbackNote = mftError;
    }
    return OpenWalk(target, options, error);
}

// Builds the walk source directly, without the CanOpenFolder test that OpenWalk makes first.
std::unique_ptr<TNTFS_FILES> TNTFS_FILES::CreateSlow(const std::string& rootFolder, const TWalkOptions& options) {
    return FromSource(std::make_unique<TWalkSource>(rootFolder, options));
}

std::unique_ptr<TNTFS_FILES> TNTFS_FILES::CreateNcdu(std::unique_ptr<TByteSource> file, const std::string& source) {
    return FromSource(std::make_unique<TNcduSource>(std::move(file), source));
}

}  // namespace dorvale
