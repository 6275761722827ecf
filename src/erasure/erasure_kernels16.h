// The region kernel of the GF(2^16) code: out[r] = sum over j of coefficient[r][j] *
// in[j] over regions of 16-bit little-endian words. The kernel expands the
// coefficients itself, a few rows and inputs at a time, into split 4-bit tables: for
// each nibble of a word, the low and the high byte of the coefficient's products with
// its 16 values (128 bytes per coefficient), the form SIMD forms look bytes up in with
// one shuffle each. Expanding as it goes keeps the memory bounded for any set size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zrk {

// The 128 bytes of one coefficient: at (2 * n + h) * 16 + v, byte h of the product
// with v << 4n.
void expandCoefficient16(uint16_t coefficient, uint8_t* table);

// The four 8x8 bit matrices (affineMatrix's layout, 8 bytes each, in memory order) of
// the maps from the low byte of a word to the low byte of its product, from the high
// byte to the low byte, from the low byte to the high byte, and from high to high.
void affineMatrices16(uint16_t coefficient, uint8_t* matrices);

// `coefficients` holds `outputs` rows of `inputs` coefficients; `length` is in bytes
// and even. The outputs must not overlap the inputs.
using DotProduct16Kernel = void (*)(const uint16_t* coefficients, uint32_t inputs, uint32_t outputs,
                                    const uint8_t* const* in, uint8_t* const* out, size_t length);

struct DotProduct16Form {
    const char* name;
    DotProduct16Kernel kernel;
    bool supported;
    int rank;
};

void dotProduct16Portable(const uint16_t* coefficients, uint32_t inputs, uint32_t outputs,
                          const uint8_t* const* in, uint8_t* const* out, size_t length);
DotProduct16Kernel bestDotProduct16();
std::span<const DotProduct16Form> dotProduct16Forms();

#ifdef ZRK_X86_FORMS
void dotProduct16Ssse3(const uint16_t* coefficients, uint32_t inputs, uint32_t outputs,
                       const uint8_t* const* in, uint8_t* const* out, size_t length);
void dotProduct16Avx2(const uint16_t* coefficients, uint32_t inputs, uint32_t outputs,
                      const uint8_t* const* in, uint8_t* const* out, size_t length);
void dotProduct16Avx512(const uint16_t* coefficients, uint32_t inputs, uint32_t outputs,
                        const uint8_t* const* in, uint8_t* const* out, size_t length);
void dotProduct16GfniAvx2(const uint16_t* coefficients, uint32_t inputs, uint32_t outputs,
                          const uint8_t* const* in, uint8_t* const* out, size_t length);
void dotProduct16GfniAvx512(const uint16_t* coefficients, uint32_t inputs, uint32_t outputs,
                            const uint8_t* const* in, uint8_t* const* out, size_t length);
#endif
#ifdef ZRK_NEON_FORMS
void dotProduct16Neon(const uint16_t* coefficients, uint32_t inputs, uint32_t outputs,
                      const uint8_t* const* in, uint8_t* const* out, size_t length);
#endif

} // namespace zrk
