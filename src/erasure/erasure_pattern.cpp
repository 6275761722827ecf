// The blocks a rebuild solves for (see erasure_pattern.h).
#include "erasure/erasure_pattern.h"

namespace zrk {

std::optional<ErasurePattern> findErasures(const std::vector<uint32_t>& present, uint32_t data,
                                           uint32_t parity) {
    // One flag per block: the data blocks first, then parity row r at data + r.
    std::vector<bool> have(size_t(data) + parity, false);
    // Out-of-range indices are dropped, and a repeated index only sets the same flag again.
    for (uint32_t index : present)
        if (index < have.size()) have[index] = true;
    ErasurePattern pattern;
    for (uint32_t j = 0; j < data; ++j) (have[j] ? pattern.kept : pattern.lost).push_back(j);
    // Takes the present parity rows in order and stops once there is one for each lost block.
    // Example: with data 4, lost {1,3}, row 0 missing and rows 1 and 2 present, the result is
    // {1,2}.
    for (uint32_t r = 0; r < parity && pattern.parity.size() < pattern.lost.size(); ++r)
        if (have[data + r]) pattern.parity.push_back(r);
    if (pattern.parity.size() < pattern.lost.size()) return std::nullopt;
    return pattern;
}

} // namespace zrk
