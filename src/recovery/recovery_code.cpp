// The recovery set's code and stripe memory (see recovery_code.h).
#include "recovery/recovery_code.h"

#include <algorithm>

namespace zrk {
namespace {

constexpr uint64_t kStripeBudget = uint64_t(32) << 20;
constexpr uint64_t kMaxBlock = uint64_t(4) << 20;

} // namespace

uint32_t recoveryDataBlocks(uint32_t volumes) { return std::max<uint32_t>(volumes, 2); }

std::optional<ErasureCoder> recoveryCode(uint32_t volumes, uint32_t recovery) {
    if (volumes == 0) return std::nullopt;
    return ErasureCoder::make(recoveryDataBlocks(volumes), recovery);
}

uint64_t stripeBlockSize(uint32_t blocks, uint32_t sliceShift) {
    // Halving from 4 MiB until all blocks fit in 32 MiB: 20 blocks get 1 MiB, since 4 and 2 MiB
    // would need 80 and 40 MiB; the result is then capped at one slice.
    uint64_t block = kMaxBlock;
    while (block > 2 && block * blocks > kStripeBudget) block /= 2;
    return std::min(block, uint64_t(1) << sliceShift);
}

} // namespace zrk
