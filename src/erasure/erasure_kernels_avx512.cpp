// The region kernel in 64-byte AVX-512BW vectors: a byte shuffle per nibble table,
// each table repeated in all four lanes; three-way XORs in one instruction.
#include <immintrin.h>

#include "erasure/dot_product_loop.h"

namespace zrk {
namespace {

struct Avx512 {
    using Vector = __m512i;
    static constexpr uint32_t kOutputs = sizeof(void*) == 8 ? 16 : 2;
    static Vector load(const uint8_t* p) { return _mm512_loadu_si512(p); }
    static void store(uint8_t* p, Vector v) { _mm512_storeu_si512(p, v); }
    static Vector low(Vector x) { return _mm512_and_si512(x, _mm512_set1_epi8(15)); }
    static Vector high(Vector x) { return _mm512_and_si512(_mm512_srli_epi64(x, 4), _mm512_set1_epi8(15)); }
    static Vector lookup(const uint8_t* table, Vector index) {
        return _mm512_shuffle_epi8(
            _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table))), index);
    }
    static Vector xor2(Vector a, Vector b) { return _mm512_xor_si512(a, b); }
    static Vector xor3(Vector a, Vector b, Vector c) { return _mm512_ternarylogic_epi64(a, b, c, 0x96); }
};

} // namespace

void dotProductAvx512(const uint8_t* tables, uint32_t inputs, uint32_t outputs, const uint8_t* const* in,
                      uint8_t* const* out, size_t length) {
    dotProductLoop<ShuffleForm<Avx512>>(tables, inputs, outputs, in, out, length);
}

} // namespace zrk
