// The sources OpenScanSource chooses between (scan_source.h); the engine's own.
#pragma once
#include <memory>
#include <string>

#include "ntfs_files.h"
#include "scan_source.h"

namespace dorvale {

class TByteSource;
struct TMountEntry;

// An NTFS volume, image or MFT dump, read by the NTFS scanner it holds.
class TMftSource final : public TScanSource {
public:
    explicit TMftSource(std::unique_ptr<TNTFS_FILES> scanner) : FScanner(std::move(scanner)) {}
    // The volume mounted at `mount`: its device read, its free space as the mount tells it.
    static std::unique_ptr<TMftSource> OpenMount(const TMountEntry& mount, const TCreateOptions& options,
                                                 std::string& error);
    const TScanTraits& Traits() const override { return FScanner->FTraits; }
    const std::string& Target() const override { return FScanner->Source(); }
    void Scan(TFileTable& table, TScanJob& job) override { FScanner->ReadInto(table, job); }
    std::unique_ptr<TNTFS_FILES> ReleaseScanner() { return std::move(FScanner); }

private:
    std::unique_ptr<TNTFS_FILES> FScanner;
};

// A folder walked (folder_walk.h).
class TWalkSource final : public TScanSource {
public:
    TWalkSource(const std::string& rootFolder, const TWalkOptions& options);
    const TScanTraits& Traits() const override { return FTraits; }
    const std::string& Target() const override { return FRootFolder; }
    void Scan(TFileTable& table, TScanJob& job) override;

private:
    std::string FRootFolder;
    TWalkOptions FOptions;
    TScanTraits FTraits;
};

// An ncdu JSON export (ncdu -o, gdu -o; ncdu_import.h).
class TNcduSource final : public TScanSource {
public:
    TNcduSource(std::unique_ptr<TByteSource> file, const std::string& target);
    ~TNcduSource() override;
    const TScanTraits& Traits() const override { return FTraits; }
    const std::string& Target() const override { return FTarget; }
    void Scan(TFileTable& table, TScanJob& job) override;

private:
    std::unique_ptr<TByteSource> FFile;
    std::string FTarget;
    TScanTraits FTraits;
};

}  // namespace dorvale
