// The GF(2^16) region kernel in 32-byte AVX2 vectors, each table in both halves.
#include <immintrin.h>

#include "erasure/dot_product16_loop.h"

namespace zrk {
namespace {

// Avx2Words supplies the vector operations that dotProduct16Loop is instantiated with directly
// here. kOutputs is 4 with 8-byte pointers and 1 otherwise.
struct Avx2Words {
    using Vector = __m256i;
    static constexpr uint32_t kOutputs = sizeof(void*) == 8 ? 4 : 1;
    static Vector load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(uint8_t* p, Vector v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    // _mm256_shuffle_epi8 looks up within each 128-bit half, so the 16-byte table is broadcast
    // into both halves.
    static Vector repeat(const uint8_t* p) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static Vector zero() { return _mm256_setzero_si256(); }
    static Vector nibbleMask() { return _mm256_set1_epi8(15); }
    // An index byte with its top bit set yields zero; indices masked to 0..15 select table
    // entries.
    static Vector shuffle(Vector table, Vector index) { return _mm256_shuffle_epi8(table, index); }
    static Vector unpackLow64(Vector a, Vector b) { return _mm256_unpacklo_epi64(a, b); }
    static Vector unpackHigh64(Vector a, Vector b) { return _mm256_unpackhi_epi64(a, b); }
    static Vector bitAnd(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static Vector bitXor(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
    // AVX2 has no byte shift, so the 64-bit shift moves bits of the next byte into each top
    // nibble. Only the low nibble is meaningful, after masking with nibbleMask().
    static Vector shiftRight4(Vector a) { return _mm256_srli_epi64(a, 4); }
};

} // namespace

void dotProduct16Avx2(const uint16_t* coefficients, uint32_t inputs, uint32_t outputs,
                      const uint8_t* const* in, uint8_t* const* out, size_t length) {
    dotProduct16Loop<Avx2Words>(coefficients, inputs, outputs, in, out, length);
}

} // namespace zrk
