// The region kernel in 64-byte vectors with GFNI: one affine transform per
// coefficient multiplies 64 bytes at once.
#include <immintrin.h>

#include "erasure/dot_product_loop.h"

namespace zrk {
namespace {

struct GfniAvx512 {
    using Vector = __m512i;
    static constexpr uint32_t kOutputs = sizeof(void*) == 8 ? 16 : 6;
    static Vector load(const uint8_t* p) { return _mm512_loadu_si512(p); }
    static void store(uint8_t* p, Vector v) { _mm512_storeu_si512(p, v); }
    static Vector affine(Vector x, uint64_t matrix) {
        return _mm512_gf2p8affine_epi64_epi8(x, _mm512_set1_epi64(int64_t(matrix)), 0);
    }
    static Vector xor2(Vector a, Vector b) { return _mm512_xor_si512(a, b); }
};

} // namespace

void dotProductGfniAvx512(const uint8_t* tables, uint32_t inputs, uint32_t outputs, const uint8_t* const* in,
                          uint8_t* const* out, size_t length) {
    dotProductLoop<AffineForm<GfniAvx512>>(tables, inputs, outputs, in, out, length);
}

} // namespace zrk
