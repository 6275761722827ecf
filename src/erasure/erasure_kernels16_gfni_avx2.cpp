// The GF(2^16) region kernel in 32-byte vectors with GFNI: four affine transforms per
// coefficient multiply 16 words at once.
#include "erasure/dot_product16_loop.h"
#include "erasure/words16_x86.h"

namespace zrk {
namespace {

struct GfniAvx2Words : Avx2Words {
    static constexpr uint32_t kOutputs = sizeof(void*) == 8 ? 6 : 2;
    static Vector affine(Vector x, uint64_t matrix) {
        return _mm256_gf2p8affine_epi64_epi8(x, _mm256_set1_epi64x(int64_t(matrix)), 0);
    }
    static Vector xor3(Vector a, Vector b, Vector c) { return _mm256_xor_si256(a, _mm256_xor_si256(b, c)); }
};

} // namespace

void dotProduct16GfniAvx2(const uint16_t* coefficients, uint32_t inputs, uint32_t outputs,
                          const uint8_t* const* in, uint8_t* const* out, size_t length) {
    dotProduct16Loop<AffineMatrices16<GfniAvx2Words>>(coefficients, inputs, outputs, in, out, length);
}

} // namespace zrk
