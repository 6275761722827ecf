// RecordFile: a file of an archive with its "ZRKD" container and "INFO" record found,
// as the record readers of SplitArchive leave it: a file of its own, or the program's
// file that open() keeps.
#pragma once

#include <memory>

#include "chunk/chunk_stream.h"
#include "stream/file_stream.h"

namespace zrk {

struct RecordFile {
    std::unique_ptr<FileStream> owned;
    FileStream* file = nullptr;
    ChunkStream root;
    ChunkStream* container = nullptr;
    ChunkStream* info = nullptr;
};

} // namespace zrk
