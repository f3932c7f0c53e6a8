// How a scan reads its target: the MFT of a live NTFS volume, a walk of a whole drive or of a
// folder, an MFT dump, or the dump a reader with administrator rights streams. Pure decision plus scanner creation; UI thread.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ntfs_files.h"

namespace dorvale {

enum class TScanMode { Mft, DriveWalk, FolderWalk, Dump, MftReader };

struct TScanPlan {
    TScanMode Mode = TScanMode::FolderWalk;
    std::string Source;        // mount point, folder, dump file, or the device for MftReader
    std::string CurrentDrive;  // what F5 rescans; empty for a dump
    std::string WhatToWatch;   // the folder monitor's folder; kept from before for a dump
    std::string MountPoint;    // the drive's; for MftReader the one walked when the reader is refused
};

// A drive (`mftReadable`: a whole NTFS volume on a fixed disk) is read through its MFT when
// the process may open volumes, and walked otherwise.
TScanPlan PlanDriveScan(const std::string& mountPoint, bool mftReadable, bool isAdministrator);
// Instead of walking a drive whose MFT this process may not read, the user is offered the
// one-shot reader with administrator rights, where one can be started.
bool OffersMftReader(bool mftReadable, bool isAdministrator, bool readerAvailable);

// What a scan of such a drive does about the reader.
enum class TReaderChoice {
    None,          // no reader to offer: the drive is read directly, or walked as any other
    Ask,           // ask whether to read the MFT with administrator rights
    WalkRefused,   // refused before, and this scan is not the user's asking again: walk, saying why
    WalkNoPkexec,  // pkexec is missing: walk, saying why the reader is not offered
};
// `refusedBefore`: the reader was declined or not authorised for this drive; `userAsked`: the
// user started this scan (a rescan, the drive chosen), not the window's own activation.
TReaderChoice ChooseMftReader(bool mftReadable, bool isAdministrator, bool readerAvailable, bool pkexecAvailable,
                              bool refusedBefore, bool userAsked);

// The streamed dump is not mounted here, so it is planned like a dump of `device`.
TScanPlan PlanMftReaderScan(const std::string& device, const std::string& mountPoint,
                            const std::string& previousWhatToWatch);
// The argument vector of the one-shot reader: pkexec by its absolute path running
// `readerProgram` (absolute, as pkexec wants it) dumping `device` to its standard output.
std::vector<std::string> MftReaderCommand(const std::string& pkexecPath, const std::string& readerProgram,
                                          const std::string& device);
TScanPlan PlanFolderScan(const std::string& folder);
TScanPlan PlanDumpScan(const std::string& file, const std::string& previousWhatToWatch);

// "/data/" and "/data" are one folder; "/" stays.
std::string WithoutTrailingSlashes(std::string path);
// A folder named on the command line as an absolute path without "." or ".." steps; the
// bytes of its names are kept as they are.
std::string AbsoluteFolder(const std::string& path);

// Null with `error` set when the source cannot be opened. An MftReader plan opens the device
// directly; its stream is read by the caller.
// `options` apply to MFT and dump reads, `walk` to walks.
std::unique_ptr<TNTFS_FILES> CreateScanner(const TScanPlan& plan, std::string& error,
                                           const TCreateOptions& options = {}, const TWalkOptions& walk = {});

}  // namespace dorvale
