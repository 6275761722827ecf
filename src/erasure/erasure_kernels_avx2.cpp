// The region kernel in 32-byte AVX2 vectors: a byte shuffle per nibble table, each
// table repeated in both halves.
#include <immintrin.h>

#include "erasure/dot_product_loop.h"

namespace zrk {
namespace {

struct Avx2 {
    using Vector = __m256i;
    static constexpr uint32_t kOutputs = sizeof(void*) == 8 ? 6 : 2;
    static Vector load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(uint8_t* p, Vector v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static Vector low(Vector x) { return _mm256_and_si256(x, _mm256_set1_epi8(15)); }
    // No 8-bit shift exists, so the bytes are shifted as 64-bit lanes and masked: the byte 0x3A
    // gives 0x03, whatever its neighbour held.
    static Vector high(Vector x) { return _mm256_and_si256(_mm256_srli_epi64(x, 4), _mm256_set1_epi8(15)); }
    static Vector lookup(const uint8_t* table, Vector index) {
        // The byte shuffle works within each 128-bit half, so the 16-byte table is broadcast to
        // both halves before the lookup.
        return _mm256_shuffle_epi8(
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table))), index);
    }
    static Vector xor2(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
    static Vector xor3(Vector a, Vector b, Vector c) { return _mm256_xor_si256(a, _mm256_xor_si256(b, c)); }
};

} // namespace

void dotProductAvx2(const uint8_t* tables, uint32_t inputs, uint32_t outputs, const uint8_t* const* in,
                    uint8_t* const* out, size_t length) {
    // ShuffleForm drives the nibble-table lookups with these primitives, taking the tables as
    // expandCoefficients lays them out.
    dotProductLoop<ShuffleForm<Avx2>>(tables, inputs, outputs, in, out, length);
}

} // namespace zrk
