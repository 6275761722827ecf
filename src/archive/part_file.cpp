// The part file (see part_file.h).
#include "archive/part_file.h"

namespace zrk {

PartFile::~PartFile() {
    // Without a stream, create never ran or failed, so there is no file to remove.
    if (!stream_) return;
    // The stream is closed before the file is removed.
    stream_.reset();
    if (!kept_) files_.removeFile(path_);
}

bool PartFile::create(const std::string& folder) {
    stream_ = createUniqueFile(files_, folder, kPrefix, kSuffix, path_);
    error_ = stream_ ? 0 : files_.lastError();
    return stream_ != nullptr;
}

} // namespace zrk
