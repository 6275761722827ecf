// Looking at an archive's folder through its recovery files, without the key: which
// files are its recovery files, which are its volume files, which slices of either are
// missing or damaged, and whether every damaged stripe can be rebuilt.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "recovery/recovery_file.h"
#include "stream/file_system.h"

namespace zrk {

struct RecoveryScan {
    // A volume file of the table as found: its file (empty: missing), its size, and
    // the slices that are missing or do not match the table.
    struct Volume {
        std::string path;
        uint64_t size = 0;
        std::vector<uint32_t> damaged;
        bool present() const { return !path.empty(); }
        // Missing, damaged, or longer than the table says.
        bool needsRebuild(const RecoveryTable& table, uint32_t index) const;
    };
    // A recovery file of the set: its file, where its slices start, which are sound.
    struct Source {
        std::string path;
        uint32_t index = 0;
        uint64_t slicesPosition = 0;
        std::vector<bool> sound;
        uint32_t damagedCount() const;
    };

    std::string error;                   // the program's records cannot be read
    std::optional<RecoveryTable> table;  // none: no usable recovery file of the archive
    std::vector<Volume> volumes;         // by index, as many as the table has
    std::vector<Source> sources;         // the usable recovery files
    std::vector<std::string> notes;      // files passed over, and why
    uint32_t unrepairableStripes = 0;    // stripes with more lost slices than sound recovery slices
    uint32_t mostRepairable = 0;         // where that is so: the fewest sound recovery slices of them

    uint32_t volumesToRebuild() const;
    bool repairable() const { return table && unrepairableStripes == 0; }
    // Slice `slice` of volume `index` is lost (missing or damaged, inside the volume).
    bool lost(uint32_t index, uint32_t slice) const;
};

// The name the split gave volume `index` of the program at `programPath`.
std::string volumeFileName(const std::string& programPath, uint32_t index);

// Whether the folder of the program at `programPath` holds a recovery file of its
// archive; reads no more than the head of each file.
bool hasRecoveryFiles(FileSystem& files, const std::string& programPath);

// Scans the folder of the program at `programPath`. Recovery files are recognised by
// content among all its files; volume files among the "*.zrd" files the combine
// reads, by the digest of their stored "INFO", and where none matches (the record
// itself damaged), by the name <program's name>.NNN.zrd. `progress(done, total)` is
// called as files are read (it may throw to stop); the total is what the table says
// there is to read.
//
// A quick scan (`thorough` false) reads no slices: it trusts every file it finds by its
// records (its size still counts) and finds only what is missing or cut short; what
// it leads to must be checked against the table, as the rebuild does.
RecoveryScan scanRecovery(FileSystem& files, const std::string& programPath,
                          const std::function<void(uint64_t, uint64_t)>& progress, bool thorough = true);

} // namespace zrk
