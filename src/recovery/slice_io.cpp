// Stripe blocks and slice CRCs (see slice_io.h).
#include "recovery/slice_io.h"

#include <algorithm>
#include <cstring>

#include "stream/file_stream.h"

namespace zrk {

bool readBlock(FileStream& file, uint64_t at, uint64_t want, unsigned char* buffer, uint64_t length) {
    // The tail is zeroed first, so a want of 0 still yields a block of zeros. want must not exceed
    // length.
    std::memset(buffer + want, 0, size_t(length - want));
    if (want == 0) return true;
    return file.seek(at) && file.read(buffer, uint32_t(want)) == int32_t(want);
}

void addSliceCrcs(const Crc32& crc32, uint32_t* crcs, uint32_t shift, uint64_t at, const unsigned char* bytes,
                  uint64_t length) {
    for (uint64_t done = 0; done < length;) {
        const uint64_t slice = (at + done) >> shift;
        // Each step ends at a slice boundary or at the end of the block. With shift 16, at 60,000
        // and length 10,000, 5,536 bytes go to slice 0 and 4,464 to slice 1.
        const uint64_t end = std::min(length, ((slice + 1) << shift) - at);
        crcs[slice] = crc32.update(bytes + done, uint32_t(end - done), crcs[slice]);
        done = end;
    }
}

} // namespace zrk
