// The region kernel of the erasure code: out[r] = sum over j of coefficient[r][j] *
// in[j], byte by byte over a region, for a few output rows at once. Each coefficient is
// expanded into two 16-entry tables (its products with the low and the high nibble), the
// form the SIMD forms look bytes up in with one shuffle each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zrk {

// 32 bytes per coefficient: its products with 0..15, then with 0x00, 0x10 .. 0xF0.
std::vector<uint8_t> expandCoefficients(const uint8_t* coefficients, size_t count);

// out[r][i] = XOR over j of (tables of coefficient r * inputs + j) applied to in[j][i],
// for r below `outputs`, j below `inputs` and i below `length`. `tables` holds the
// expanded rows one after another. The outputs must not overlap the inputs.
using DotProductKernel = void (*)(const uint8_t* tables, uint32_t inputs, uint32_t outputs,
                                  const uint8_t* const* in, uint8_t* const* out, size_t length);

struct DotProductForm {
    const char* name;
    DotProductKernel kernel;
    bool supported;  // the running processor can execute it
    int rank;        // among supported forms the highest is used
};

// The portable form, and the fastest form this processor runs.
void dotProductPortable(const uint8_t* tables, uint32_t inputs, uint32_t outputs, const uint8_t* const* in,
                        uint8_t* const* out, size_t length);
DotProductKernel bestDotProduct();
// Every form built into this program, portable first.
std::span<const DotProductForm> dotProductForms();

// Multiplication by the coefficient whose tables these are, as the 8x8 bit matrix of
// an affine byte transform (row i, the input bits that make output bit i, in byte 7 - i).
uint64_t affineMatrix(const uint8_t* table);
// The same matrix from its columns (byte k: the image of bit k).
uint64_t affineFromColumns(uint64_t columns);

#ifdef ZRK_X86_FORMS
void dotProductSsse3(const uint8_t* tables, uint32_t inputs, uint32_t outputs, const uint8_t* const* in,
                     uint8_t* const* out, size_t length);
void dotProductAvx2(const uint8_t* tables, uint32_t inputs, uint32_t outputs, const uint8_t* const* in,
                    uint8_t* const* out, size_t length);
void dotProductAvx512(const uint8_t* tables, uint32_t inputs, uint32_t outputs, const uint8_t* const* in,
                      uint8_t* const* out, size_t length);
void dotProductGfniAvx2(const uint8_t* tables, uint32_t inputs, uint32_t outputs, const uint8_t* const* in,
                        uint8_t* const* out, size_t length);
void dotProductGfniAvx512(const uint8_t* tables, uint32_t inputs, uint32_t outputs, const uint8_t* const* in,
                          uint8_t* const* out, size_t length);
#endif
#ifdef ZRK_NEON_FORMS
void dotProductNeon(const uint8_t* tables, uint32_t inputs, uint32_t outputs, const uint8_t* const* in,
                    uint8_t* const* out, size_t length);
#endif

} // namespace zrk
