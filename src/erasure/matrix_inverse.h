// Inverting square matrices over a binary field (addition is XOR), for any field given
// as mul and inv on its element type: any matrix by Gauss-Jordan elimination, and a
// Cauchy matrix by its closed form in n x n steps instead of n x n x n.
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

// The inverse of the Cauchy matrix C[a][b] = 1 / (x[a] + y[b]) (the x and y all
// distinct), row b, column a: P(a) Q(b) / ((x[a] + y[b]) X(a) Y(b)), where P(a) is the
// product over k of x[a] + y[k], Q(b) that of x[k] + y[b], X(a) that of x[a] + x[k] for
// k other than a, and Y(b) that of y[b] + y[k] for k other than b.
template <class Element, Element (*mul)(Element, Element), Element (*inv)(Element)>
std::vector<Element> invertCauchy(const std::vector<Element>& x, const std::vector<Element>& y) {
    const size_t n = x.size();
    std::vector<Element> p(n, 1), q(n, 1), xs(n, 1), ys(n, 1);
    for (size_t a = 0; a < n; ++a) {
        for (size_t k = 0; k < n; ++k) {
            p[a] = mul(p[a], x[a] ^ y[k]);
            q[a] = mul(q[a], x[k] ^ y[a]);
            if (k != a) {
                xs[a] = mul(xs[a], x[a] ^ x[k]);
                ys[a] = mul(ys[a], y[a] ^ y[k]);
            }
        }
    }
    std::vector<Element> inverse(n * n);
    for (size_t b = 0; b < n; ++b)
        for (size_t a = 0; a < n; ++a)
            inverse[b * n + a] = mul(mul(p[a], q[b]), inv(mul(x[a] ^ y[b], mul(xs[a], ys[b]))));
    return inverse;
}

} // namespace zrk
