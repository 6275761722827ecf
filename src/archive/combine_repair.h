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

    // Scans the program's folder and rebuilds what needs it into `folder`; the rebuilt
    // files are given to `archive` as stand-ins. `progress(done, total)` runs through the
    // scan and then the rebuild (it may throw to stop; what was made goes then too).
    Outcome run(SplitArchive& archive, const std::function<void(uint64_t, uint64_t)>& progress);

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
    FileSystem& files_;
    std::string programPath_;
    std::string folder_;
    std::vector<std::string> made_;
    std::vector<uint32_t> rebuilt_;
    std::vector<std::string> notes_;
    std::string error_;
    uint32_t lost_ = 0, recoveryFiles_ = 0, mostRepairable_ = 0, volumeCount_ = 0;
};

} // namespace zrk
