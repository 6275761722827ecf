// Making the recovery files of a set of volume files, from the volume files as they
// are on the disk (just written, so read from the cache), a stripe block at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recovery/recovery_table.h"
#include "stream/file_system.h"

namespace zrk {

struct RecoveryOutput {
    std::string name;                  // the file's name in messages
    std::unique_ptr<FileStream> file;  // created and empty
};

// Writes, syncs and closes one recovery file into each output, for the volume files
// at `volumes` (named `names` in messages) of the archive with key `archiveKey`. Where
// `opened` has a file for each volume, they are read through those (another thread may
// put them on the disk meanwhile: on Windows a second handle could not be opened then).
// `progress(done, total)` follows the stripes after each block (it may throw to stop). "" or what failed.
std::string writeRecoveryFiles(FileSystem& files, const std::vector<std::string>& volumes,
                               const std::vector<FileStream*>& opened, const std::vector<std::string>& names,
                               const RecordDigest& archiveKey,
                               std::vector<RecoveryOutput>& outputs,
                               const std::function<void(uint64_t, uint64_t)>& progress);

} // namespace zrk
