// The GF(2^16) region kernel in 16-byte SSSE3 vectors.
#include <immintrin.h>

#include "erasure/dot_product16_loop.h"

namespace zrk {
namespace {

struct Ssse3Words {
    using Vector = __m128i;
    // kOutputs is 4 with 8-byte pointers and 1 otherwise.
    static constexpr uint32_t kOutputs = sizeof(void*) == 8 ? 4 : 1;
    static Vector load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(uint8_t* p, Vector v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    // One 16-byte table fills the vector, so repeating it is a plain load.
    static Vector repeat(const uint8_t* p) { return load(p); }
    static Vector zero() { return _mm_setzero_si128(); }
    static Vector nibbleMask() { return _mm_set1_epi8(15); }
    // pshufb yields zero for an index byte with bit 7 set, otherwise the entry its low four bits
    // select.
    static Vector shuffle(Vector table, Vector index) { return _mm_shuffle_epi8(table, index); }
    // The result holds the low 8 bytes of a and then the low 8 bytes of b.
    static Vector unpackLow64(Vector a, Vector b) { return _mm_unpacklo_epi64(a, b); }
    static Vector unpackHigh64(Vector a, Vector b) { return _mm_unpackhi_epi64(a, b); }
    static Vector bitAnd(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static Vector bitXor(Vector a, Vector b) { return _mm_xor_si128(a, b); }
    // SSE has no byte shift; the 64-bit shift brings bits of the next byte into each top nibble,
    // which masking with nibbleMask() removes.
    static Vector shiftRight4(Vector a) { return _mm_srli_epi64(a, 4); }
};

} // namespace

void dotProduct16Ssse3(const uint16_t* coefficients, uint32_t inputs, uint32_t outputs,
                       const uint8_t* const* in, uint8_t* const* out, size_t length) {
    dotProduct16Loop<NibbleTables16<Ssse3Words>>(coefficients, inputs, outputs, in, out, length);
}

} // namespace zrk
