// TWalkLister's reading of one folder: its names, and their statx calls split over idle
// threads when the folder is large.
#include "folder_walk_lister.h"

#include <algorithm>

#include "exception_text.h"

namespace dorvale {

namespace {

class TBatchBuilder final : public TFolderVisitor {
public:
    TBatchBuilder(TListingBatch& batch, const std::optional<uint64_t>& device, const TFolderExclusion& exclude)
        : FBatch(batch), FDevice(device), FExclude(exclude) {}
    // Reserved at once: a batch may wait a while for the walk, and vectors grown step by step
    // would leave each thread's heap full of holes.
    void Reserve(size_t entries, size_t nameBytes) override {
        FBatch.Entries.reserve(FBatch.Entries.size() + entries);
        FBatch.Names.reserve(FBatch.Names.size() + nameBytes);
    }
    void Visit(const TFolderEntry& e) override {
        FBatch.Entries.push_back(MakeListedEntry(e, FDevice, FExclude, FBatch.Names));
        if (FBatch.Entries.back().Kind == TEntryKind::FolderToEnter) FBatch.SubfolderNames.emplace_back(e.Name);
    }

private:
    TListingBatch& FBatch;
    const std::optional<uint64_t>& FDevice;
    const TFolderExclusion& FExclude;
};

}  // namespace

TBatch TWalkLister::ReadInto(int fd, const std::optional<uint64_t>& device, TListingBatch& batch,
                             TThreadWork& work) {
    const TBatch result = work.Reader.ReadNames(fd);
    if (result != TBatch::Entries) return result;
    const size_t names = work.Reader.Names().size();
    const size_t parts = StatPartsWanted(names);
    if (parts > 1) {
        StatInParts(fd, device, batch, work, parts);
    } else {
        TBatchBuilder builder(batch, device, FExclude);
        work.Reader.StatNames(fd, 0, names, builder);
    }
    batch.Subfolders.reserve(batch.SubfolderNames.size());
    return result;
}

// A folder with many entries would otherwise keep one thread busy while the others idle.
size_t TWalkLister::StatPartsWanted(size_t names) {
    if (FThreads < 2 || names < 2 * kMinStatPart) return 1;
    TLock lock(FMutex);
    return std::min(static_cast<size_t>(FIdle) + 1, names / kMinStatPart);
}

void TWalkLister::StatInParts(int fd, const std::optional<uint64_t>& device, TListingBatch& batch,
                              TThreadWork& work, size_t parts) {
    const size_t names = work.Reader.Names().size();
    TStatJob job;
    job.Reader = &work.Reader;
    job.Fd = fd;
    job.Device = device;
    job.Parts.resize(parts);
    for (size_t i = 0; i < parts; ++i) {
        job.Parts[i].Begin = names * i / parts;
        job.Parts[i].End = names * (i + 1) / parts;
    }
    TLock lock(FMutex);
    FStatJobs.push_back(&job);
    lock.unlock();
    for (size_t i = 1; i < parts; ++i) FIdleCv.notify_one();
    lock.lock();
    while (job.NextPart < job.Parts.size()) RunStatPart(job, lock);
    // The parts others took still read this thread's buffer: wait for them.
    while (job.PartsDone < job.Parts.size()) FJobCv.wait(lock);
    lock.unlock();
    size_t entries = 0, units = 0;
    for (const TStatPart& p : job.Parts) {
        entries += p.Out.Entries.size();
        units += p.Out.Names.size();
    }
    batch.Entries.reserve(entries);
    batch.Names.reserve(units);
    for (TStatPart& p : job.Parts) {
        const uint32_t shift = static_cast<uint32_t>(batch.Names.size());
        batch.Names.insert(batch.Names.end(), p.Out.Names.begin(), p.Out.Names.end());
        for (TListedEntry e : p.Out.Entries) {
            e.NameOffset += shift;
            batch.Entries.push_back(e);
        }
        for (std::string& name : p.Out.SubfolderNames) batch.SubfolderNames.push_back(std::move(name));
    }
}

// Takes the job's next part and states it. Entered and left with the lock held.
void TWalkLister::RunStatPart(TStatJob& job, TLock& lock) {
    TStatPart& part = job.Parts[job.NextPart++];
    if (job.NextPart == job.Parts.size()) FStatJobs.erase(std::find(FStatJobs.begin(), FStatJobs.end(), &job));
    lock.unlock();
    try {
        TBatchBuilder builder(part.Out, job.Device, FExclude);
        job.Reader->StatNames(job.Fd, part.Begin, part.End, builder);
    } catch (const std::exception& e) {
        lock.lock();
        if (FError.empty()) FError = ExceptionText(e);
        StopLocked();
        lock.unlock();
    }
    lock.lock();
    if (++job.PartsDone == job.Parts.size()) FJobCv.notify_all();
}

}  // namespace dorvale
