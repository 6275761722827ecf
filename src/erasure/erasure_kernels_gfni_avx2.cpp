// The region kernel in 32-byte vectors with GFNI: one affine transform per
// coefficient multiplies 32 bytes at once.
#include <immintrin.h>

#include "erasure/dot_product_loop.h"

namespace zrk {
namespace {

struct GfniAvx2 {
    using Vector = __m256i;
    static constexpr uint32_t kOutputs = sizeof(void*) == 8 ? 12 : 6;
    static Vector load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(uint8_t* p, Vector v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static Vector affine(Vector x, uint64_t matrix) {
        return _mm256_gf2p8affine_epi64_epi8(x, _mm256_set1_epi64x(int64_t(matrix)), 0);
    }
    static Vector xor2(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
};

} // namespace

void dotProductGfniAvx2(const uint8_t* tables, uint32_t inputs, uint32_t outputs, const uint8_t* const* in,
                        uint8_t* const* out, size_t length) {
    dotProductLoop<AffineForm<GfniAvx2>>(tables, inputs, outputs, in, out, length);
}

} // namespace zrk
