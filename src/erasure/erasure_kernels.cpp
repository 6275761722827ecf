// The portable region kernel and the choice of form (see erasure_kernels.h).
#include "erasure/erasure_kernels.h"

#include "erasure/galois_field.h"

namespace zrk {

std::vector<uint8_t> expandCoefficients(const uint8_t* coefficients, size_t count) {
    std::vector<uint8_t> tables(count * 32);
    for (size_t c = 0; c < count; ++c) {
        for (unsigned n = 0; n < 16; ++n) {
            tables[c * 32 + n] = gf::mul(coefficients[c], uint8_t(n));
            tables[c * 32 + 16 + n] = gf::mul(coefficients[c], uint8_t(n << 4));
        }
    }
    return tables;
}

void dotProductPortable(const uint8_t* tables, uint32_t inputs, uint32_t outputs, const uint8_t* const* in,
                        uint8_t* const* out, size_t length) {
    for (uint32_t r = 0; r < outputs; ++r) {
        uint8_t* target = out[r];
        const uint8_t* row = tables + size_t(r) * inputs * 32;
        for (size_t i = 0; i < length; ++i) {
            uint8_t sum = 0;
            for (uint32_t j = 0; j < inputs; ++j) {
                const uint8_t* t = row + size_t(j) * 32;
                const uint8_t b = in[j][i];
                sum ^= t[b & 15] ^ t[16 + (b >> 4)];
            }
            target[i] = sum;
        }
    }
}

DotProductKernel bestDotProduct() { return dotProductPortable; }

} // namespace zrk
