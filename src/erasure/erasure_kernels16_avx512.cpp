// The GF(2^16) region kernel in 64-byte AVX-512BW vectors, each table in all four lanes.
#include <immintrin.h>

#include "erasure/dot_product16_loop.h"

namespace zrk {
namespace {

struct Avx512Words {
    using Vector = __m512i;
    static constexpr uint32_t kOutputs = sizeof(void*) == 8 ? 8 : 1;
    static Vector load(const uint8_t* p) { return _mm512_loadu_si512(p); }
    static void store(uint8_t* p, Vector v) { _mm512_storeu_si512(p, v); }
    static Vector repeat(const uint8_t* p) {
        return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static Vector zero() { return _mm512_setzero_si512(); }
    static Vector nibbleMask() { return _mm512_set1_epi8(15); }
    static Vector shuffle(Vector table, Vector index) { return _mm512_shuffle_epi8(table, index); }
    static Vector unpackLow64(Vector a, Vector b) { return _mm512_unpacklo_epi64(a, b); }
    static Vector unpackHigh64(Vector a, Vector b) { return _mm512_unpackhi_epi64(a, b); }
    static Vector bitAnd(Vector a, Vector b) { return _mm512_and_si512(a, b); }
    static Vector bitXor(Vector a, Vector b) { return _mm512_xor_si512(a, b); }
    static Vector shiftRight4(Vector a) { return _mm512_srli_epi64(a, 4); }
};

} // namespace

void dotProduct16Avx512(const uint16_t* coefficients, uint32_t inputs, uint32_t outputs,
                        const uint8_t* const* in, uint8_t* const* out, size_t length) {
    dotProduct16Loop<Avx512Words>(coefficients, inputs, outputs, in, out, length);
}

} // namespace zrk
