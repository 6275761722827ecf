// Moving stripe blocks between files and buffers, and the slice CRCs over them.
#pragma once

#include <cstdint>
#include <vector>

#include "crypto/crc32.h"

namespace zrk {

class FileStream;

// Reads `want` bytes at `at` into `buffer` and zeroes it up to `length`; false on a
// failed seek or a short read.
bool readBlock(FileStream& file, uint64_t at, uint64_t want, unsigned char* buffer, uint64_t length);

// Adds `length` bytes that stand at offset `at` of their file to the running CRCs of
// the slices (of 2^shift bytes) they fall in.
void addSliceCrcs(const Crc32& crc32, uint32_t* crcs, uint32_t shift, uint64_t at, const unsigned char* bytes,
                  uint64_t length);

} // namespace zrk
