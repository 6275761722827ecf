// A combine's repair (see combine_repair.h).
#include "archive/combine_repair.h"

#include <algorithm>

#include "archive/split_archive.h"
#include "recovery/recovery_repair.h"
#include "recovery/recovery_scan.h"
#include "text/text_format.h"

namespace zrk {

CombineRepair::CombineRepair(FileSystem& files, std::string programPath, std::string folder)
    : files_(files), programPath_(std::move(programPath)), folder_(std::move(folder)) {}

CombineRepair::~CombineRepair() { removeMade(); }

void CombineRepair::removeMade() {
    if (archive_) archive_->setStandInVolumes({});
    for (const std::string& path : made_) files_.removeFile(path);
    made_.clear();
    rebuilt_.clear();
}

int CombineRepair::combineAgain(SplitArchive& archive, const std::function<void(uint64_t, uint64_t)>& progress) {
    for (const bool thorough : {false, true}) {
        outcome_ = rebuild(archive, progress, thorough);
        if (outcome_ == Outcome::Rebuilt) {
            if (archive.combine() == 1) return 1;
            if (!mayMend(*archive.failure())) return 0;
            continue;  // a volume trusted by the quick look is damaged too
        }
        // The quick look found nothing missing (the damage is inside a file), what it
        // rebuilt disagreed with the table, or too much is missing (the count given
        // must include the damage too): look at every slice.
        if (thorough || outcome_ == Outcome::NoRecovery) return 0;
    }
    return 0;
}

bool CombineRepair::mayMend(const ArchiveFailure& failure) {
    return !failure.file && (failure.volume || failure.code == ARCERR_CRC || failure.code == ARCERR_READ);
}

std::string CombineRepair::rebuiltList() const {
    std::string list;
    for (const uint32_t index : rebuilt_)
        list += formatText("%s%u/%u", list.empty() ? "" : ", ", unsigned(index + 1), unsigned(volumeCount_));
    return list;
}

CombineRepair::Outcome CombineRepair::rebuild(SplitArchive& archive,
                                              const std::function<void(uint64_t, uint64_t)>& progress,
                                              bool thorough) {
    removeMade();
    error_.clear();
    // A thorough scan reads every file once, and the rebuild once more: the bar runs
    // over both.
    uint64_t scanned = 0;
    const RecoveryScan scan = scanRecovery(
        files_, programPath_,
        [&](uint64_t done, uint64_t total) {
            scanned = total;
            if (progress) progress(done, total * 2);
        },
        thorough);
    notes_ = scan.notes;
    if (!scan.table) {
        error_ = scan.error;
        return Outcome::NoRecovery;
    }
    volumeCount_ = uint32_t(scan.volumes.size());
    recoveryFiles_ = uint32_t(scan.sources.size());
    lost_ = scan.volumesToRebuild();
    mostRepairable_ = scan.mostRepairable;
    if (lost_ == 0) return Outcome::Sound;
    if (!scan.repairable()) return Outcome::Unrepairable;

    uint64_t reading = scan.sources.size() * scan.table->largestVolume();
    for (const RecoveryScan::Volume& volume : scan.volumes) reading += volume.size;
    const uint64_t before = thorough ? scanned : 0, total = before + reading;
    uint64_t done = 0;
    const RepairResult result = rebuildForCombine(files_, scan, programPath_, folder_, [&](uint64_t bytes) {
        done += bytes;
        if (progress) progress(std::min(before + done, total), total);
    });
    made_ = result.rebuilt;
    made_.insert(made_.end(), result.leftovers.begin(), result.leftovers.end());
    if (!result.error.empty()) {
        error_ = result.error;
        return Outcome::Failed;
    }
    rebuilt_ = result.rebuiltIndices;
    archive_ = &archive;
    archive.setStandInVolumes(result.rebuilt);
    return Outcome::Rebuilt;
}

} // namespace zrk
