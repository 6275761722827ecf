// The region kernel in 16-byte SSSE3 vectors: a byte shuffle per nibble table.
#include <immintrin.h>

#include "erasure/dot_product_loop.h"

namespace zrk {
namespace {

struct Ssse3 {
    using Vector = __m128i;
    // Accumulators the registers hold beside the nibbles and tables (8 registers in 32-bit code).
    static constexpr uint32_t kOutputs = sizeof(void*) == 8 ? 6 : 2;
    static Vector load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(uint8_t* p, Vector v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static Vector low(Vector x) { return _mm_and_si128(x, _mm_set1_epi8(15)); }
    static Vector high(Vector x) { return _mm_and_si128(_mm_srli_epi64(x, 4), _mm_set1_epi8(15)); }
    static Vector lookup(const uint8_t* table, Vector index) { return _mm_shuffle_epi8(load(table), index); }
    static Vector xor2(Vector a, Vector b) { return _mm_xor_si128(a, b); }
    static Vector xor3(Vector a, Vector b, Vector c) { return _mm_xor_si128(a, _mm_xor_si128(b, c)); }
};

} // namespace

void dotProductSsse3(const uint8_t* tables, uint32_t inputs, uint32_t outputs, const uint8_t* const* in,
                     uint8_t* const* out, size_t length) {
    dotProductLoop<ShuffleForm<Ssse3>>(tables, inputs, outputs, in, out, length);
}

} // namespace zrk
