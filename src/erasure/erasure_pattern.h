// Which blocks a rebuild solves for, and from which: shared by the codes over both
// fields. Indices are as in ErasureCode::reconstruct (data blocks, then parity blocks).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zrk {

struct ErasurePattern {
    std::vector<uint32_t> lost;    // data blocks not present
    std::vector<uint32_t> kept;    // data blocks present
    std::vector<uint32_t> parity;  // the first lost.size() parity rows present
};

// None when fewer parity blocks are present than data blocks are lost. Indices out
// of range and repeated ones count once or not at all.
std::optional<ErasurePattern> findErasures(const std::vector<uint32_t>& present, uint32_t data,
                                           uint32_t parity);

} // namespace zrk
