// TWalkLister's reading of one folder: its names, and their statx calls split over idle
// threads when the folder is large.
#include "folder_walk_lister.h"

#include <algorithm>
#include <iterator>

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
        // Names with their ends: an upper bound for the subfolders' names.
        FBatch.SubfolderNameBytes.reserve(FBatch.SubfolderNameBytes.size() + nameBytes + entries);
    }
    void Visit(const TFolderEntry& e) override {
        FBatch.Entries.push_back(MakeListedEntry(e, FDevice, FExclude, FBatch.Names));
        if (FBatch.Entries.back().Kind == TEntryKind::FolderToEnter) FBatch.AddSubfolderName(e.Name);
    }

private:
    TListingBatch& FBatch;
    const std::optional<uint64_t>& FDevice;
    const TFolderExclusion& FExclude;
};

}  // namespace

void TListingBatch::Clear() {
    Entries.clear();
    Names.clear();
    Subfolders.clear();
    SubfolderNameBytes.clear();
    SubfolderNameCount = 0;
    NextReady.reset();
}

void TListingBatch::AddSubfolderName(std::string_view name) {
    SubfolderNameBytes.append(name);
    SubfolderNameBytes.push_back('\0');
    ++SubfolderNameCount;
}

// Takes a batch of the thread's own, a group of spare ones when it has none left.
std::unique_ptr<TListingBatch> TWalkLister::TakeBatch(TThreadWork& work) {
    if (work.Spare.empty()) {
        std::lock_guard lock(FSpareMutex);
        const size_t n = std::min(kSpareGroup, FSpare.size());
        std::move(FSpare.end() - static_cast<ptrdiff_t>(n), FSpare.end(), std::back_inserter(work.Spare));
        FSpare.resize(FSpare.size() - n);
    }
    if (work.Spare.empty()) return std::make_unique<TListingBatch>();
    std::unique_ptr<TListingBatch> batch = std::move(work.Spare.back());
    work.Spare.pop_back();
    return batch;
}

// The walk keeps a few for its own listings and hands the rest over a group at a time. A batch
// grown for a large folder goes: kept, it would hold that memory for every small one after.
void TWalkLister::Recycle(std::unique_ptr<TListingBatch> batch) {
    if (batch->Entries.capacity() > kMaxSpareEntries) return;
    batch->Clear();
    FWalkWork.Spare.push_back(std::move(batch));
    if (FWalkWork.Spare.size() < 2 * kSpareGroup) return;
    std::lock_guard lock(FSpareMutex);
    for (size_t i = 0; i < kSpareGroup; ++i) {
        if (FSpare.size() < kMaxSpare) FSpare.push_back(std::move(FWalkWork.Spare.back()));
        FWalkWork.Spare.pop_back();
    }
}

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
    batch.Subfolders.reserve(batch.SubfolderNameCount);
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
        p.Out.ForEachSubfolderName([&](std::string_view name) { batch.AddSubfolderName(name); });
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
