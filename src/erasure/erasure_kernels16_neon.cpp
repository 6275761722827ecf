// The GF(2^16) region kernel in 16-byte NEON vectors: table lookups for the shuffles,
// 64-bit zips for the unpacks.
#include <arm_neon.h>

#include "erasure/dot_product16_loop.h"

namespace zrk {
namespace {

struct NeonWords {
    using Vector = uint8x16_t;
    // kOutputs is 6 for every pointer size.
    static constexpr uint32_t kOutputs = 6;
    static Vector load(const uint8_t* p) { return vld1q_u8(p); }
    static void store(uint8_t* p, Vector v) { vst1q_u8(p, v); }
    // A 16-byte vector holds exactly one table, so repeat is a plain load.
    static Vector repeat(const uint8_t* p) { return vld1q_u8(p); }
    static Vector zero() { return vdupq_n_u8(0); }
    static Vector nibbleMask() { return vdupq_n_u8(15); }
    // vqtbl1q_u8 yields zero for indices 16 and above, and nibble-masked indices fall in 0..15.
    static Vector shuffle(Vector table, Vector index) { return vqtbl1q_u8(table, index); }
    static Vector unpackLow64(Vector a, Vector b) {
        // vzip1q_u64 gives {low half of a, low half of b}, the result _mm_unpacklo_epi64 gives.
        return vreinterpretq_u8_u64(vzip1q_u64(vreinterpretq_u64_u8(a), vreinterpretq_u64_u8(b)));
    }
    static Vector unpackHigh64(Vector a, Vector b) {
        return vreinterpretq_u8_u64(vzip2q_u64(vreinterpretq_u64_u8(a), vreinterpretq_u64_u8(b)));
    }
    static Vector bitAnd(Vector a, Vector b) { return vandq_u8(a, b); }
    static Vector bitXor(Vector a, Vector b) { return veorq_u8(a, b); }
    // vshrq_n_u8 shifts each byte separately, so the top nibble is already zero, unlike the x86
    // 64-bit shifts.
    static Vector shiftRight4(Vector a) { return vshrq_n_u8(a, 4); }
};

} // namespace

void dotProduct16Neon(const uint16_t* coefficients, uint32_t inputs, uint32_t outputs,
                      const uint8_t* const* in, uint8_t* const* out, size_t length) {
    dotProduct16Loop<NibbleTables16<NeonWords>>(coefficients, inputs, outputs, in, out, length);
}

} // namespace zrk
