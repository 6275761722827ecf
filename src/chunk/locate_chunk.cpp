// The raw-byte search for a chunk header within the first mebibyte of a file.
#include "chunk/locate_chunk.h"

#include <cstring>
#include <memory>
#include <new>

#include "chunk/chunk_header.h"
#include "stream/file_stream.h"

namespace zrk {

// Compares only the first four characters of `tag`, as a cheap filter, before the full header
// check, and returns the lowest offset that passes both.
uint64_t locateChunkIn(const unsigned char* bytes, uint64_t size, const std::string& tag) {
    if (size < ChunkHeader::kSize || tag.size() < 4) return kChunkNotFound;
    // The check above keeps `size - ChunkHeader::kSize` from wrapping, so every offset tried still
    // has a whole header after it.
    for (uint64_t b = 0; b <= size - ChunkHeader::kSize; ++b) {
        if (std::memcmp(bytes + b, tag.data(), 4) != 0) continue;
        if (ChunkHeader::fromBytes(bytes + b).isValid()) return b;
    }
    return kChunkNotFound;
}

uint64_t locateChunk(const std::string& path, const std::string& tag) {
    FileStream file;
    if (!file.open(path, OpenMode::ReadExisting)) return kChunkNotFound;
    return locateChunk(file, tag);
}

uint64_t locateChunk(FileStream& file, const std::string& tag) {
    // A failed seek counts as an empty file, so the search reports not found.
    const uint64_t size = file.seek(0) ? file.size() : 0;
    uint64_t n = std::min<uint64_t>(size, kLocateWindow);
    if (n < ChunkHeader::kSize) return kChunkNotFound;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[n]);
    if (!buffer) return kChunkNotFound;
    // A short read gives not found rather than searching part of the window.
    if (file.read(buffer.get(), static_cast<uint32_t>(n)) != static_cast<int32_t>(n)) return kChunkNotFound;
    return locateChunkIn(buffer.get(), n, tag);
}

} // namespace zrk
