// A combine's repair (see combine_repair.h).
#include "archive/combine_repair.h"

#include "archive/split_archive.h"
#include "recovery/recovery_repair.h"
#include "recovery/recovery_scan.h"
#include "text/text_format.h"

namespace zrk {

CombineRepair::CombineRepair(FileSystem& files, std::string programPath, std::string folder)
    : files_(files), programPath_(std::move(programPath)), folder_(std::move(folder)) {}

CombineRepair::~CombineRepair() {
    for (const std::string& path : made_) files_.removeFile(path);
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

CombineRepair::Outcome CombineRepair::run(SplitArchive& archive,
                                          const std::function<void(uint64_t, uint64_t)>& progress) {
    uint64_t scanned = 0;
    const RecoveryScan scan = scanRecovery(files_, programPath_, [&](uint64_t done, uint64_t total) {
        scanned = total;
        if (progress) progress(done, total);
    });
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

    uint64_t done = 0;
    // The rebuild reads every volume and recovery file once more; as much again as the scan.
    const RepairResult result = rebuildForCombine(files_, scan, programPath_, folder_, [&](uint64_t bytes) {
        done += bytes;
        if (progress) progress(scanned + done, scanned * 2);
    });
    made_ = result.rebuilt;
    made_.insert(made_.end(), result.leftovers.begin(), result.leftovers.end());
    if (!result.error.empty()) {
        error_ = result.error;
        return Outcome::Failed;
    }
    rebuilt_ = result.rebuiltIndices;
    archive.setStandInVolumes(result.rebuilt);
    return Outcome::Rebuilt;
}

} // namespace zrk
