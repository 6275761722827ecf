// The loop the SIMD forms of the GF(2^16) kernel share. Two vectors of words are
// taken apart into a vector of their low bytes and one of their high bytes (a shuffle
// within each 128-bit lane, then 64-bit unpacks), so that bytes can be multiplied
// byte-wise: through split 4-bit tables (each nibble indexes a 16-byte table of the
// product's low and high bytes) or through GFNI affine transforms (four 8x8 bit
// matrices per coefficient). Sums stay apart in registers and are put back together
// when stored. Rows go a few at a time; inputs go in blocks whose coefficients are
// expanded once per call, and each block's sum is added to the outputs.
// Included only by the forms' files, each compiled for its own instruction set.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "erasure/erasure_kernels.h"
#include "erasure/erasure_kernels16.h"

namespace zrk {
namespace {  // internal linkage: each including file keeps its own instruction set

constexpr uint32_t kInputBlock16 = 16;
constexpr uint8_t kSeparate[16] = {0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15};
constexpr uint8_t kInterleave[16] = {0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};

template <class Ops>
struct Words16 {
    using Vector = typename Ops::Vector;
    static void split(const uint8_t* p, Vector& low, Vector& high) {
        const Vector separate = Ops::repeat(kSeparate);
        const Vector a = Ops::shuffle(Ops::load(p), separate);
        const Vector b = Ops::shuffle(Ops::load(p + sizeof(Vector)), separate);
        low = Ops::unpackLow64(a, b);
        high = Ops::unpackHigh64(a, b);
    }
    static void merge(uint8_t* p, Vector low, Vector high) {
        const Vector interleave = Ops::repeat(kInterleave);
        Ops::store(p, Ops::shuffle(Ops::unpackLow64(low, high), interleave));
        Ops::store(p + sizeof(Vector), Ops::shuffle(Ops::unpackHigh64(low, high), interleave));
    }
};

// Products through the split 4-bit tables of expandCoefficient16.
template <class VectorOps>
struct NibbleTables16 {
    using Ops = VectorOps;
    using Vector = typename Ops::Vector;
    static constexpr size_t kTableBytes = 128;
    struct Nibbles {
        Vector v[4];
    };
    static void expand(uint16_t coefficient, uint8_t* table) { expandCoefficient16(coefficient, table); }
    static Nibbles prepare(Vector low, Vector high) {
        const Vector mask = Ops::nibbleMask();
        return {{Ops::bitAnd(low, mask), Ops::bitAnd(Ops::shiftRight4(low), mask), Ops::bitAnd(high, mask),
                 Ops::bitAnd(Ops::shiftRight4(high), mask)}};
    }
    static void multiplyAdd(Vector& low, Vector& high, const uint8_t* t, const Nibbles& x) {
        for (unsigned q = 0; q < 4; ++q) {
            low = Ops::bitXor(low, Ops::shuffle(Ops::repeat(t + 32 * q), x.v[q]));
            high = Ops::bitXor(high, Ops::shuffle(Ops::repeat(t + 32 * q + 16), x.v[q]));
        }
    }
};

// Products through the four bit matrices of affineMatrices16.
template <class VectorOps>
struct AffineMatrices16 {
    using Ops = VectorOps;
    using Vector = typename Ops::Vector;
    static constexpr size_t kTableBytes = 32;
    struct Bytes {
        Vector low, high;
    };
    static void expand(uint16_t coefficient, uint8_t* table) { affineMatrices16(coefficient, table); }
    static Bytes prepare(Vector low, Vector high) { return {low, high}; }
    static void multiplyAdd(Vector& low, Vector& high, const uint8_t* t, const Bytes& x) {
        const uint64_t* m = reinterpret_cast<const uint64_t*>(t);
        low = Ops::xor3(low, Ops::affine(x.low, m[0]), Ops::affine(x.high, m[1]));
        high = Ops::xor3(high, Ops::affine(x.low, m[2]), Ops::affine(x.high, m[3]));
    }
};

// Rows 0 .. K - 1 of out from inputs 0 .. n - 1 of in; `tables` holds input j's row k
// at (j * kOutputs + k) * kTableBytes.
template <class Form, uint32_t K, bool add>
void dotProduct16Rows(const uint8_t* tables, uint32_t n, const uint8_t* const* in, uint8_t* const* out,
                      size_t length) {
    using Ops = typename Form::Ops;
    using W = Words16<Ops>;
    using Vector = typename Ops::Vector;
    constexpr size_t step = 2 * sizeof(Vector);
    for (size_t i = 0; i < length; i += step) {
        Vector low[K], high[K];
        for (uint32_t k = 0; k < K; ++k) {
            if constexpr (add) {
                W::split(out[k] + i, low[k], high[k]);
            } else {
                low[k] = high[k] = Ops::zero();
            }
        }
        for (uint32_t j = 0; j < n; ++j) {
            Vector l, h;
            W::split(in[j] + i, l, h);
            const auto x = Form::prepare(l, h);
            const uint8_t* t = tables + size_t(j) * Ops::kOutputs * Form::kTableBytes;
            for (uint32_t k = 0; k < K; ++k) Form::multiplyAdd(low[k], high[k], t + k * Form::kTableBytes, x);
        }
        for (uint32_t k = 0; k < K; ++k) W::merge(out[k] + i, low[k], high[k]);
    }
}

template <class Form, bool add, size_t... K>
constexpr auto rowGroups16(std::index_sequence<K...>) {
    return std::array{&dotProduct16Rows<Form, uint32_t(K + 1), add>...};
}

template <class Form>
void dotProduct16Loop(const uint16_t* coefficients, uint32_t inputs, uint32_t outputs,
                      const uint8_t* const* in, uint8_t* const* out, size_t length) {
    using Ops = typename Form::Ops;
    constexpr uint32_t K = Ops::kOutputs;
    static constexpr auto store = rowGroups16<Form, false>(std::make_index_sequence<K>{});
    static constexpr auto add = rowGroups16<Form, true>(std::make_index_sequence<K>{});
    const size_t whole = length - length % (2 * sizeof(typename Ops::Vector));
    if (inputs == 0 || whole == 0)
        return dotProduct16Portable(coefficients, inputs, outputs, in, out, length);
    // uint64_t elements: the bit matrices are read as such.
    std::vector<uint64_t> tableWords(size_t(kInputBlock16) * K * Form::kTableBytes / 8);
    uint8_t* tables = reinterpret_cast<uint8_t*>(tableWords.data());
    for (uint32_t first = 0; first < outputs; first += K) {
        const uint32_t count = std::min(outputs - first, K);
        for (uint32_t j0 = 0; j0 < inputs; j0 += kInputBlock16) {
            const uint32_t n = std::min(inputs - j0, kInputBlock16);
            for (uint32_t j = 0; j < n; ++j)
                for (uint32_t k = 0; k < count; ++k)
                    Form::expand(coefficients[size_t(first + k) * inputs + j0 + j],
                                 tables + (size_t(j) * K + k) * Form::kTableBytes);
            (j0 == 0 ? store : add)[count - 1](tables, n, in + j0, out + first, whole);
        }
    }
    if (whole == length) return;
    std::vector<const uint8_t*> inTail(in, in + inputs);
    std::vector<uint8_t*> outTail(out, out + outputs);
    for (auto& p : inTail) p += whole;
    for (auto& p : outTail) p += whole;
    dotProduct16Portable(coefficients, inputs, outputs, inTail.data(), outTail.data(), length - whole);
}

} // namespace
} // namespace zrk
