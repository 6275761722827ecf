// Gauss-Jordan inversion of a square matrix over a binary field (addition is XOR),
// for any field given as mul and inv on its element type.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace zrk {

// The inverse of the n x n matrix `m` (row by row); false when singular.
template <class Element, Element (*mul)(Element, Element), Element (*inv)(Element)>
bool invertOver(std::vector<Element> m, uint32_t n, std::vector<Element>& inverse) {
    inverse.assign(size_t(n) * n, 0);
    for (uint32_t i = 0; i < n; ++i) inverse[size_t(i) * n + i] = 1;
    for (uint32_t col = 0; col < n; ++col) {
        uint32_t pivot = col;
        while (pivot < n && m[size_t(pivot) * n + col] == 0) ++pivot;
        if (pivot == n) return false;
        if (pivot != col) {
            for (uint32_t k = 0; k < n; ++k) {
                std::swap(m[size_t(pivot) * n + k], m[size_t(col) * n + k]);
                std::swap(inverse[size_t(pivot) * n + k], inverse[size_t(col) * n + k]);
            }
        }
        const Element scale = inv(m[size_t(col) * n + col]);
        for (uint32_t k = 0; k < n; ++k) {
            m[size_t(col) * n + k] = mul(m[size_t(col) * n + k], scale);
            inverse[size_t(col) * n + k] = mul(inverse[size_t(col) * n + k], scale);
        }
        for (uint32_t row = 0; row < n; ++row) {
            const Element factor = m[size_t(row) * n + col];
            if (row == col || factor == 0) continue;
            for (uint32_t k = 0; k < n; ++k) {
                m[size_t(row) * n + k] ^= mul(factor, m[size_t(col) * n + k]);
                inverse[size_t(row) * n + k] ^= mul(factor, inverse[size_t(col) * n + k]);
            }
        }
    }
    return true;
}

} // namespace zrk
