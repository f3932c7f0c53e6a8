// How a scan reads its target: the MFT of a live NTFS volume, a walk of a whole drive or of a
// folder, or an MFT dump. Pure decision plus scanner creation; UI thread.
#pragma once
#include <memory>
#include <string>

#include "ntfs_files.h"

namespace dorvale {

enum class TScanMode { Mft, DriveWalk, FolderWalk, Dump };

struct TScanPlan {
    TScanMode Mode = TScanMode::FolderWalk;
    std::string Source;        // mount point, folder or dump file
    std::string CurrentDrive;  // what F5 rescans; empty for a dump
    std::string WhatToWatch;   // the folder monitor's folder; kept from before for a dump
};

// A drive (`mftReadable`: a whole NTFS volume on a fixed disk) is read through its MFT when
// the process may open volumes, and walked otherwise.
TScanPlan PlanDriveScan(const std::string& mountPoint, bool mftReadable, bool isAdministrator);
TScanPlan PlanFolderScan(const std::string& folder);
TScanPlan PlanDumpScan(const std::string& file, const std::string& previousWhatToWatch);

// "/data/" and "/data" are one folder; "/" stays.
std::string WithoutTrailingSlashes(std::string path);
// A folder named on the command line as an absolute path without "." or ".." steps; the
// bytes of its names are kept as they are.
std::string AbsoluteFolder(const std::string& path);

// Null with `error` set when the source cannot be opened.
// `options` apply to MFT and dump reads; walks have none.
std::unique_ptr<TNTFS_FILES> CreateScanner(const TScanPlan& plan, std::string& error,
                                           const TCreateOptions& options = {});

}  // namespace dorvale
