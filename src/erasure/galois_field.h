// Arithmetic in GF(2^8) with the polynomial x^8 + x^4 + x^3 + x^2 + 1 (0x11D) and
// generator 2, the field the erasure code of the recovery files works in. Addition is
// XOR; multiplication and inversion go through log and exponent tables built once.
#pragma once

#include <cstdint>

namespace zrk::gf {

uint8_t mul(uint8_t a, uint8_t b);
// The inverse of a non-zero element; 0 for 0.
uint8_t inv(uint8_t a);

} // namespace zrk::gf
