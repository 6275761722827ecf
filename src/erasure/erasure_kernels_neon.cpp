// The region kernel in 16-byte NEON vectors: a table lookup per nibble table.
#include <arm_neon.h>

#include "erasure/dot_product_loop.h"

namespace zrk {
namespace {

// Gives ShuffleForm the vector steps for 16-byte NEON registers: each byte splits into two
// nibbles, and each nibble indexes a 16-byte table.
struct Neon {
    using Vector = uint8x16_t;
    static constexpr uint32_t kOutputs = 8;
    static Vector load(const uint8_t* p) { return vld1q_u8(p); }
    static void store(uint8_t* p, Vector v) { vst1q_u8(p, v); }
    static Vector low(Vector x) { return vandq_u8(x, vdupq_n_u8(15)); }
    // vshrq_n_u8 shifts each byte on its own, so no bits come in from a neighbouring byte and,
    // unlike the SSSE3 form's 64-bit shift, no mask is needed after it.
    static Vector high(Vector x) { return vshrq_n_u8(x, 4); }
    // The table is loaded on each call; vqtbl1q_u8 picks table[index] for each byte, and the
    // indices from low and high never exceed 15.
    static Vector lookup(const uint8_t* table, Vector index) { return vqtbl1q_u8(vld1q_u8(table), index); }
    static Vector xor2(Vector a, Vector b) { return veorq_u8(a, b); }
    static Vector xor3(Vector a, Vector b, Vector c) { return veorq_u8(a, veorq_u8(b, c)); }
};

} // namespace

void dotProductNeon(const uint8_t* tables, uint32_t inputs, uint32_t outputs, const uint8_t* const* in,
                    uint8_t* const* out, size_t length) {
    dotProductLoop<ShuffleForm<Neon>>(tables, inputs, outputs, in, out, length);
}

} // namespace zrk
