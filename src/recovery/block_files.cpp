// Stripe blocks from a bounded number of open files (see block_files.h).
#include "recovery/block_files.h"

#include <algorithm>
#include <cstring>

#include "recovery/slice_io.h"

namespace zrk {

// kept_ has a slot for each of the first kKeptOpen paths, but only when no opened files are given.
BlockFiles::BlockFiles(FileSystem& files, std::vector<std::string> paths, std::vector<FileStream*> opened)
    : files_(files),
      paths_(std::move(paths)),
      opened_(std::move(opened)),
      kept_(opened_.empty() ? std::min<size_t>(paths_.size(), kKeptOpen) : 0) {}

bool BlockFiles::read(uint32_t index, uint64_t at, uint64_t want, unsigned char* buffer, uint64_t length) {
    if (want == 0) {
        std::memset(buffer, 0, size_t(length));
        return true;
    }
    // When opened files are given, index selects among them and nothing is opened or closed.
    if (!opened_.empty()) return readBlock(*opened_[index], at, want, buffer, length);
    std::unique_ptr<FileStream> once;
    // Files past kKeptOpen use the local once, which is closed when read returns. A failed open
    // leaves its slot empty, so the next read tries again.
    std::unique_ptr<FileStream>& file = index < kept_.size() ? kept_[index] : once;
    if (!file) file = files_.open(paths_[index], ReadExisting);
    return file && readBlock(*file, at, want, buffer, length);
}

} // namespace zrk
