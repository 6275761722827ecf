// Stripe blocks from a bounded number of open files (see block_files.h).
#include "recovery/block_files.h"

#include <algorithm>
#include <cstring>

#include "recovery/slice_io.h"

namespace zrk {

BlockFiles::BlockFiles(FileSystem& files, std::vector<std::string> paths)
    : files_(files), paths_(std::move(paths)), kept_(std::min<size_t>(paths_.size(), kKeptOpen)) {}

bool BlockFiles::read(uint32_t index, uint64_t at, uint64_t want, unsigned char* buffer, uint64_t length) {
    if (want == 0) {
        std::memset(buffer, 0, size_t(length));
        return true;
    }
    std::unique_ptr<FileStream> once;
    std::unique_ptr<FileStream>& file = index < kept_.size() ? kept_[index] : once;
    if (!file) file = files_.open(paths_[index], ReadExisting);
    return file && readBlock(*file, at, want, buffer, length);
}

} // namespace zrk
