/*
 * Fills in scan plans for drives, folders and dumps, and opens a scanner from a finished plan. The
 * planning functions touch no device: CreateScanner is the step that opens plan.Source, as a walk
 * or an MFT read depending on the mode. ChooseMftReader settles separately what happens about the
 * elevated reader on a drive.
 */
#include "scan_plan.h"

#include <filesystem>

namespace dorvale {

TScanPlan PlanDriveScan(const std::string& mountPoint, bool mftReadable, bool isAdministrator) {
    const TScanMode mode = mftReadable && isAdministrator ? TScanMode::Mft : TScanMode::DriveWalk;
    return {mode, mountPoint, mountPoint, mountPoint, mountPoint};
}

bool OffersMftReader(bool mftReadable, bool isAdministrator, bool readerAvailable) {
    return mftReadable && !isAdministrator && readerAvailable;
}

TReaderChoice ChooseMftReader(bool mftReadable, bool isAdministrator, bool readerAvailable, bool pkexecAvailable,
                              bool refusedBefore, bool userAsked) {
    if (!mftReadable || isAdministrator) return TReaderChoice::None;
    // Tested before readerAvailable, so a missing pkexec is reported as WalkNoPkexec even when
    // there is no reader program either.
    if (!pkexecAvailable) return TReaderChoice::WalkNoPkexec;
    if (!OffersMftReader(mftReadable, isAdministrator, readerAvailable)) return TReaderChoice::None;
    // A refusal counts until the user asks again: refusedBefore with userAsked gives Ask, without
    // it WalkRefused.
    return refusedBefore && !userAsked ? TReaderChoice::WalkRefused : TReaderChoice::Ask;
}

TScanPlan PlanMftReaderScan(const std::string& device, const std::string& mountPoint,
                            const std::string& previousWhatToWatch) {
    // CurrentDrive stays empty and the previous watch folder is carried over, as for a dump;
    // MountPoint is what remains for a walk if the reader is refused.
    return {TScanMode::MftReader, device, std::string(), previousWhatToWatch, mountPoint};
}

std::vector<std::string> MftReaderCommand(const std::string& pkexecPath, const std::string& readerProgram,
                                          const std::string& device) {
    return {pkexecPath, readerProgram, "dump-mft", device, "-"};
}

TScanPlan PlanFolderScan(const std::string& folder) {
    return {TScanMode::FolderWalk, folder, folder, folder, std::string()};
}

TScanPlan PlanDumpScan(const std::string& file, const std::string& previousWhatToWatch) {
    return {TScanMode::Dump, file, std::string(), previousWhatToWatch, std::string()};
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string AbsoluteFolder(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // Normalising comes first because it can leave a slash at the end: "/a/b/.." becomes "/a/",
    // then "/a". It works on the text alone, without resolving links. If the absolute path cannot
    // be had, the path as given is normalised.
    return WithoutTrailingSlashes((ec ? std::filesystem::path(path) : absolute).lexically_normal().string());
}

std::unique_ptr<TNTFS_FILES> CreateScanner(const TScanPlan& plan, std::string& error,
                                           const TCreateOptions& options, const TWalkOptions& walk) {
    // The other three modes, Mft, Dump and MftReader, all open their source as an MFT.
    const bool walks = plan.Mode == TScanMode::DriveWalk || plan.Mode == TScanMode::FolderWalk;
    TScanSourceOptions sourceOptions;
    sourceOptions.Choice = walks ? TSourceChoice::Walk : TSourceChoice::Mft;
    sourceOptions.UseRecordQuery = options.UseRecordQuery;
    sourceOptions.WalkThreads = walk.Threads;
    sourceOptions.Calls = walk.Calls;
    sourceOptions.Exclude = walk.Exclude;
    auto source = OpenScanSource(plan.Source, sourceOptions, error);
    return source ? TNTFS_FILES::FromSource(std::move(source)) : nullptr;
}

}  // namespace dorvale
