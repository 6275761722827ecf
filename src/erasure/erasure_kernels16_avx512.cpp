// The GF(2^16) region kernel in 64-byte AVX-512BW vectors, each table in all four lanes.
#include "erasure/dot_product16_loop.h"
#include "erasure/words16_x86.h"

namespace zrk {

void dotProduct16Avx512(const uint16_t* coefficients, uint32_t inputs, uint32_t outputs,
                        const uint8_t* const* in, uint8_t* const* out, size_t length) {
    dotProduct16Loop<NibbleTables16<Avx512Words>>(coefficients, inputs, outputs, in, out, length);
}

} // namespace zrk
