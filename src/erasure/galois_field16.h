// Arithmetic in GF(2^16) with the polynomial x^16 + x^12 + x^3 + x + 1 (0x1100B) and
// generator 2, the field of the erasure code for sets beyond the 256 blocks GF(2^8)
// allows. Addition is XOR; multiplication and inversion go through log and exponent
// tables built once (384 KiB).
#pragma once

#include <cstdint>

namespace zrk::gf16 {

constexpr uint32_t kPolynomial = 0x1100B;

uint16_t mul(uint16_t a, uint16_t b);
// The inverse of a non-zero element; 0 for 0.
uint16_t inv(uint16_t a);

} // namespace zrk::gf16
