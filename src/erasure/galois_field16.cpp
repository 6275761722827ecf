// GF(2^16) tables (see galois_field16.h).
#include "erasure/galois_field16.h"

#include <vector>

namespace zrk::gf16 {
namespace {

struct Tables {
    std::vector<uint16_t> exp = std::vector<uint16_t>(2 * 65535);  // doubled: no reduction of log sums
    std::vector<uint16_t> log = std::vector<uint16_t>(65536);
    Tables() {
        uint32_t x = 1;
        for (uint32_t i = 0; i < 65535; ++i) {
            // Each power of 2 is stored twice, so a sum of two logs, at most 2 x 65534, indexes
            // the table with no reduction.
            exp[i] = exp[i + 65535] = uint16_t(x);
            log[x] = uint16_t(i);
            // Multiplying by the generator 2: when the shift reaches bit 16, the XOR with
            // kPolynomial clears that bit and reduces the value.
            x <<= 1;
            if (x & 0x10000) x ^= kPolynomial;
        }
    }
};

const Tables& tables() {
    static const Tables built;
    return built;
}

} // namespace

uint16_t mul(uint16_t a, uint16_t b) {
    if (a == 0 || b == 0) return 0;
    const Tables& t = tables();
    // The widening to uint32_t keeps the sum from wrapping at 16 bits. Two logs of at most 65534
    // add to at most 131068, which is inside the 131070 entries.
    return t.exp[uint32_t(t.log[a]) + t.log[b]];
}

uint16_t inv(uint16_t a) {
    if (a == 0) return 0;
    const Tables& t = tables();
    // exp[65535 - log a] times a is exp[65535], which is 1. Because log a is at most 65534, the
    // index stays in 1..65535.
    return t.exp[65535 - t.log[a]];
}

} // namespace zrk::gf16
