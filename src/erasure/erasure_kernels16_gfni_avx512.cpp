// The GF(2^16) region kernel in 64-byte vectors with GFNI: four affine transforms per
// coefficient multiply 32 words at once; three-way XORs in one instruction.
#include "erasure/dot_product16_loop.h"
#include "erasure/words16_x86.h"

namespace zrk {
namespace {

struct GfniAvx512Words : Avx512Words {
    static constexpr uint32_t kOutputs = sizeof(void*) == 8 ? 12 : 2;
    static Vector affine(Vector x, uint64_t matrix) {
        return _mm512_gf2p8affine_epi64_epi8(x, _mm512_set1_epi64(int64_t(matrix)), 0);
    }
    static Vector xor3(Vector a, Vector b, Vector c) { return _mm512_ternarylogic_epi64(a, b, c, 0x96); }
};

} // namespace

void dotProduct16GfniAvx512(const uint16_t* coefficients, uint32_t inputs, uint32_t outputs,
                            const uint8_t* const* in, uint8_t* const* out, size_t length) {
    dotProduct16Loop<AffineMatrices16<GfniAvx512Words>>(coefficients, inputs, outputs, in, out, length);
}

} // namespace zrk
