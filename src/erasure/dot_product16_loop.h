// The loop the SIMD forms of the GF(2^16) kernel share. Two vectors of words are
// taken apart into a vector of their low bytes and one of their high bytes (a shuffle
// within each 128-bit lane, then 64-bit unpacks), so that every nibble of the words
// indexes a 16-byte table; sums stay in that order in registers and are put back
// together when stored. Rows go a few at a time; inputs go in blocks whose tables
// are expanded once per call, and each block's sum is added to the outputs.
// Included only by the forms' files, each compiled for its own instruction set.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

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
    static Vector lookup(const uint8_t* table, Vector index) {
        return Ops::shuffle(Ops::repeat(table), index);
    }
};

// Rows 0 .. K - 1 of out from inputs 0 .. n - 1 of in; `tables` holds input j's row k
// at (j * kOutputs + k) * 128.
template <class Ops, uint32_t K, bool add>
void dotProduct16Rows(const uint8_t* tables, uint32_t n, const uint8_t* const* in, uint8_t* const* out,
                      size_t length) {
    using W = Words16<Ops>;
    using Vector = typename Ops::Vector;
    constexpr size_t step = 2 * sizeof(Vector);
    const Vector mask = Ops::nibbleMask();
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
            const Vector nibble[4] = {Ops::bitAnd(l, mask), Ops::bitAnd(Ops::shiftRight4(l), mask),
                                      Ops::bitAnd(h, mask), Ops::bitAnd(Ops::shiftRight4(h), mask)};
            const uint8_t* t = tables + size_t(j) * Ops::kOutputs * 128;
            for (uint32_t k = 0; k < K; ++k, t += 128) {
                for (unsigned q = 0; q < 4; ++q) {
                    low[k] = Ops::bitXor(low[k], W::lookup(t + 32 * q, nibble[q]));
                    high[k] = Ops::bitXor(high[k], W::lookup(t + 32 * q + 16, nibble[q]));
                }
            }
        }
        for (uint32_t k = 0; k < K; ++k) W::merge(out[k] + i, low[k], high[k]);
    }
}

template <class Ops, bool add, size_t... K>
constexpr auto rowGroups16(std::index_sequence<K...>) {
    return std::array{&dotProduct16Rows<Ops, uint32_t(K + 1), add>...};
}

template <class Ops>
void dotProduct16Loop(const uint16_t* coefficients, uint32_t inputs, uint32_t outputs,
                      const uint8_t* const* in, uint8_t* const* out, size_t length) {
    constexpr uint32_t K = Ops::kOutputs;
    static constexpr auto store = rowGroups16<Ops, false>(std::make_index_sequence<K>{});
    static constexpr auto add = rowGroups16<Ops, true>(std::make_index_sequence<K>{});
    const size_t whole = length - length % (2 * sizeof(typename Ops::Vector));
    if (inputs == 0 || whole == 0)
        return dotProduct16Portable(coefficients, inputs, outputs, in, out, length);
    std::vector<uint8_t> tables(size_t(kInputBlock16) * K * 128);
    for (uint32_t first = 0; first < outputs; first += K) {
        const uint32_t count = std::min(outputs - first, K);
        for (uint32_t j0 = 0; j0 < inputs; j0 += kInputBlock16) {
            const uint32_t n = std::min(inputs - j0, kInputBlock16);
            for (uint32_t j = 0; j < n; ++j)
                for (uint32_t k = 0; k < count; ++k)
                    expandCoefficient16(coefficients[size_t(first + k) * inputs + j0 + j],
                                        tables.data() + (size_t(j) * K + k) * 128);
            (j0 == 0 ? store : add)[count - 1](tables.data(), n, in + j0, out + first, whole);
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
