// Reading stripe blocks from the many files of a recovery set with a bounded number of
// them open: the first kKeptOpen stay open once opened, every further one is opened for
// each read and closed again. A set of 10,000 volumes thus stays well within the 1,024
// files a process may have open on a usual Linux system, and a small set is opened once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stream/file_system.h"

namespace zrk {

class BlockFiles {
public:
    static constexpr uint32_t kKeptOpen = 128;

    // The files at `paths`; none is opened yet. Where `opened` has a file for each, they
    // are read through those and none is opened.
    BlockFiles(FileSystem& files, std::vector<std::string> paths, std::vector<FileStream*> opened = {});

    // readBlock (slice_io.h) on file `index`, opening it where needed; a block of
    // nothing to read (`want` 0) opens nothing. False: it cannot be opened or read.
    bool read(uint32_t index, uint64_t at, uint64_t want, unsigned char* buffer, uint64_t length);

private:
    FileSystem& files_;
    std::vector<std::string> paths_;
    std::vector<FileStream*> opened_;
    std::vector<std::unique_ptr<FileStream>> kept_;
};

} // namespace zrk
