// The erasure code of a recovery set and the memory its stripes are worked in.
#pragma once

#include <cstdint>
#include <optional>

#include "erasure/erasure_coder.h"

namespace zrk {

// The code's data blocks for `volumes` volume files: at least two, the second of a
// single volume being zeros, so that no recovery slice is a plain copy of a volume
// (a reader searching a file for the archive's records would take such a copy for it).
uint32_t recoveryDataBlocks(uint32_t volumes);

// The code for `volumes` volume files and `recovery` recovery files, over GF(2^8) or,
// for more than 256 blocks, GF(2^16); none when the set is larger than that allows.
std::optional<ErasureCoder> recoveryCode(uint32_t volumes, uint32_t recovery);

// The bytes of each block worked on at once for `blocks` blocks of a stripe: a power
// of two within one slice, all blocks together within a fixed budget (so even for the
// 65,536 blocks GF(2^16) allows).
uint64_t stripeBlockSize(uint32_t blocks, uint32_t sliceShift);

} // namespace zrk
