// Rebuilding the volume files a scan found missing or damaged, byte for byte, from the
// sound slices of the volumes and recovery files. Each rebuilt file is written under a
// temporary name, checked slice by slice against the table and as a volume (its
// "INFO" is the one the table names), and only then moved into place, one step each.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "recovery/recovery_scan.h"

namespace zrk {

struct RepairResult {
    std::string error;                   // empty: every volume that needed it is rebuilt
    std::vector<std::string> rebuilt;    // the files put in place
    std::vector<uint32_t> rebuiltIndices;  // the volume of each
    std::vector<std::string> leftovers;  // temporary files that could not be removed
};

// Rebuilds into `folder` every volume of `scan` that needs it, under its present name
// (replacing the damaged file when `folder` is its own) or <program's name>.NNN.zrd.
// A file of that name in `folder` that is not the damaged volume is never replaced.
// `tick(bytes)` is called after each block (it may throw to stop; the temporary files
// go then too).
RepairResult repairVolumes(FileSystem& files, const RecoveryScan& scan, const std::string& programPath,
                           const std::string& folder, const std::function<void(uint64_t)>& tick);

// The same rebuild for a combine: the checked files stay under their temporary names
// in `folder` (listed in `rebuilt`, the caller's to remove), and nothing is put in place.
RepairResult rebuildForCombine(FileSystem& files, const RecoveryScan& scan, const std::string& programPath,
                               const std::string& folder, const std::function<void(uint64_t)>& tick);

} // namespace zrk
