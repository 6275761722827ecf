// CombineRepair: a combine's repair from the recovery files beside the program. When
// volumes of the archive are missing or damaged and the recovery files can rebuild
// them, the rebuilt volume files are made in the combine's own folder under temporary
// names (nothing is written beside the volumes, which may be on a read-only disc), stand
// in for the volumes in the next combine, and go when the object goes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "stream/file_system.h"

namespace zrk {

class SplitArchive;
struct ArchiveFailure;

class CombineRepair {
public:
    enum class Outcome {
        NoRecovery,   // no usable recovery file of the archive: nothing to do
        Sound,        // the recovery files find every volume file sound
        Rebuilt,      // the volumes that needed it are rebuilt and stand in
        Unrepairable, // more is lost than the recovery files can make up for
        Failed,       // the rebuild itself failed: error() says why
    };

    CombineRepair(FileSystem& files, std::string programPath, std::string folder);
    ~CombineRepair();
    CombineRepair(const CombineRepair&) = delete;
    CombineRepair& operator=(const CombineRepair&) = delete;

    // Whether a repair may mend what made a combine fail: a volume at fault, or pieces
    // that do not make the file.
    static bool mayMend(const ArchiveFailure& failure);

    // After a combine of `archive` that failed where a repair may mend it: rebuilds what
    // needs it into `folder`, gives the rebuilt files to `archive` as stand-ins and
    // combines again; the combine's result. First with a quick look that trusts the
    // files it finds and rebuilds only what is missing (every rebuilt file is checked
    // against the recovery table all the same); where that does not do, or does not
    // suffice, once more looking at every slice of every file. `progress(done, total)` runs through the
    // scans and rebuilds (it may throw to stop; what was made goes then too); the
    // combine reports through the archive's own callbacks. outcome() says what the
    // last repair came to.
    int combineAgain(SplitArchive& archive, const std::function<void(uint64_t, uint64_t)>& progress);
    Outcome outcome() const { return outcome_; }

    uint32_t lostVolumes() const { return lost_; }              // missing or damaged
    uint32_t recoveryFiles() const { return recoveryFiles_; }   // usable ones present
    uint32_t mostRepairable() const { return mostRepairable_; } // Unrepairable: what they can make up for
    const std::vector<uint32_t>& rebuiltVolumes() const { return rebuilt_; }  // by index
    // The rebuilt volumes as "2/4, 3/4".
    std::string rebuiltList() const;
    uint32_t volumeCount() const { return volumeCount_; }
    const std::string& error() const { return error_; }
    const std::vector<std::string>& notes() const { return notes_; }

private:
    Outcome rebuild(SplitArchive& archive, const std::function<void(uint64_t, uint64_t)>& progress, bool thorough);
    void removeMade();

    FileSystem& files_;
    SplitArchive* archive_ = nullptr;  // given stand-ins, taken back when they go
    Outcome outcome_ = Outcome::NoRecovery;
    std::string programPath_;
    std::string folder_;
    std::vector<std::string> made_;
    std::vector<uint32_t> rebuilt_;
    std::vector<std::string> notes_;
    std::string error_;
    uint32_t lost_ = 0, recoveryFiles_ = 0, mostRepairable_ = 0, volumeCount_ = 0;
};

} // namespace zrk
