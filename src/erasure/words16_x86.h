// The 32-byte and 64-byte vector steps of the GF(2^16) kernel's x86 forms, shared by
// the table forms and the GFNI forms. Each part is used only by files compiled for
// its instruction set (AVX2; AVX-512BW).
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace zrk {
namespace {  // internal linkage: each including file keeps its own instruction set

#ifdef __AVX2__
struct Avx2Words {
    using Vector = __m256i;
    static constexpr uint32_t kOutputs = sizeof(void*) == 8 ? 4 : 1;
    static Vector load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(uint8_t* p, Vector v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static Vector repeat(const uint8_t* p) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static Vector zero() { return _mm256_setzero_si256(); }
    static Vector nibbleMask() { return _mm256_set1_epi8(15); }
    static Vector shuffle(Vector table, Vector index) { return _mm256_shuffle_epi8(table, index); }
    static Vector unpackLow64(Vector a, Vector b) { return _mm256_unpacklo_epi64(a, b); }
    static Vector unpackHigh64(Vector a, Vector b) { return _mm256_unpackhi_epi64(a, b); }
    static Vector bitAnd(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static Vector bitXor(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
    static Vector shiftRight4(Vector a) { return _mm256_srli_epi64(a, 4); }
};
#endif

#ifdef __AVX512BW__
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
#endif

} // namespace
} // namespace zrk
