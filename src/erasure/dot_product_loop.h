// The loop every SIMD form of the region kernel shares. A form supplies its vector
// type, how many output rows it keeps in registers at once, and the multiply-add of
// one input vector into one accumulator. The region goes in chunks small enough that
// the inputs' and outputs' share of a chunk stays in cache while the rows are done a
// few at a time; within a chunk, each vector of output is the dot product over up to
// kInputBlock inputs, summed in registers and stored once per block.
// Included only by the forms' files, each compiled for its own instruction set.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "erasure/erasure_kernels.h"

namespace zrk {
namespace {  // internal linkage: each including file keeps its own instruction set

// Bytes of one chunk of all inputs and outputs together.
constexpr size_t kChunkBudget = 96 * 1024;
// Inputs read side by side: more streams than this defeat the processor's prefetching,
// so longer dot products are summed block by block into the outputs (still in cache).
constexpr uint32_t kInputBlock = 16;

// Rows first .. first + K - 1 of the dot product over inputs j0 .. j1 - 1, stored into
// the outputs, or added to them.
template <class Form, uint32_t K, bool add>
void dotProductRows(const Form& form, uint32_t first, uint32_t j0, uint32_t j1, const uint8_t* const* in,
                    uint8_t* const* out, size_t from, size_t to) {
    using Coefficient = typename Form::Coefficient;
    std::array<const Coefficient*, K> rows;
    for (uint32_t k = 0; k < K; ++k) rows[k] = form.row(first + k);
    for (size_t i = from; i < to; i += Form::kWidth) {
        typename Form::Vector sum[K];
        uint32_t j = j0;
        if constexpr (add) {
            for (uint32_t k = 0; k < K; ++k) sum[k] = Form::load(out[first + k] + i);
        } else {
            const auto x = form.prepare(Form::load(in[j] + i));
            for (uint32_t k = 0; k < K; ++k) sum[k] = form.multiply(rows[k] + size_t(j) * Form::kStride, x);
            ++j;
        }
        for (; j < j1; ++j) {
            const auto y = form.prepare(Form::load(in[j] + i));
            const size_t at = size_t(j) * Form::kStride;
            for (uint32_t k = 0; k < K; ++k) sum[k] = form.multiplyAdd(sum[k], rows[k] + at, y);
        }
        for (uint32_t k = 0; k < K; ++k) Form::store(out[first + k] + i, sum[k]);
    }
}

template <class Form, bool add, size_t... K>
constexpr auto rowGroups(std::index_sequence<K...>) {
    return std::array{&dotProductRows<Form, uint32_t(K + 1), add>...};
}

template <class Form>
void dotProductLoop(const uint8_t* tables, uint32_t inputs, uint32_t outputs, const uint8_t* const* in,
                    uint8_t* const* out, size_t length) {
    if (inputs == 0 || outputs == 0) return dotProductPortable(tables, inputs, outputs, in, out, length);
    static constexpr auto store = rowGroups<Form, false>(std::make_index_sequence<Form::kOutputs>{});
    static constexpr auto add = rowGroups<Form, true>(std::make_index_sequence<Form::kOutputs>{});
    const Form form(tables, inputs, outputs);
    const size_t whole = length - length % Form::kWidth;
    const size_t streams = std::min(inputs, kInputBlock) + outputs;
    const size_t chunk =
        std::max<size_t>(4 * Form::kWidth, kChunkBudget / streams / Form::kWidth * Form::kWidth);
    for (size_t from = 0; from < whole; from += chunk) {
        const size_t to = std::min(whole, from + chunk);
        for (uint32_t j0 = 0; j0 < inputs; j0 += kInputBlock) {
            const uint32_t j1 = std::min(inputs, j0 + kInputBlock);
            for (uint32_t first = 0; first < outputs; first += Form::kOutputs) {
                const uint32_t count = std::min(outputs - first, Form::kOutputs);
                (j0 == 0 ? store : add)[count - 1](form, first, j0, j1, in, out, from, to);
            }
        }
    }
    if (whole == length) return;
    std::vector<const uint8_t*> inTail(in, in + inputs);
    std::vector<uint8_t*> outTail(out, out + outputs);
    for (auto& p : inTail) p += whole;
    for (auto& p : outTail) p += whole;
    dotProductPortable(tables, inputs, outputs, inTail.data(), outTail.data(), length - whole);
}

// The forms that look products up in the two nibble tables with a byte shuffle.
template <class Ops>
struct ShuffleForm {
    using Vector = typename Ops::Vector;
    using Coefficient = uint8_t;
    struct Nibbles {
        Vector low, high;
    };
    static constexpr size_t kWidth = sizeof(Vector);
    static constexpr size_t kStride = 32;
    static constexpr uint32_t kOutputs = Ops::kOutputs;

    ShuffleForm(const uint8_t* tables, uint32_t inputs, uint32_t) : tables_(tables), inputs_(inputs) {}
    const uint8_t* row(uint32_t r) const { return tables_ + size_t(r) * inputs_ * kStride; }
    static Vector load(const uint8_t* p) { return Ops::load(p); }
    static void store(uint8_t* p, Vector v) { Ops::store(p, v); }
    static Nibbles prepare(Vector x) { return {Ops::low(x), Ops::high(x)}; }
    static Vector multiply(const uint8_t* t, const Nibbles& x) {
        return Ops::xor2(Ops::lookup(t, x.low), Ops::lookup(t + 16, x.high));
    }
    static Vector multiplyAdd(Vector sum, const uint8_t* t, const Nibbles& x) {
        return Ops::xor3(sum, Ops::lookup(t, x.low), Ops::lookup(t + 16, x.high));
    }

private:
    const uint8_t* tables_;
    uint32_t inputs_;
};

// The forms that multiply with one affine transform per coefficient.
template <class Ops>
struct AffineForm {
    using Vector = typename Ops::Vector;
    using Coefficient = uint64_t;
    static constexpr size_t kWidth = sizeof(Vector);
    static constexpr size_t kStride = 1;
    static constexpr uint32_t kOutputs = Ops::kOutputs;

    AffineForm(const uint8_t* tables, uint32_t inputs, uint32_t outputs)
        : inputs_(inputs), matrices_(size_t(inputs) * outputs) {
        for (size_t c = 0; c < matrices_.size(); ++c) matrices_[c] = affineMatrix(tables + c * 32);
    }
    const uint64_t* row(uint32_t r) const { return matrices_.data() + size_t(r) * inputs_; }
    static Vector load(const uint8_t* p) { return Ops::load(p); }
    static void store(uint8_t* p, Vector v) { Ops::store(p, v); }
    static Vector prepare(Vector x) { return x; }
    static Vector multiply(const uint64_t* m, Vector x) { return Ops::affine(x, *m); }
    static Vector multiplyAdd(Vector sum, const uint64_t* m, Vector x) {
        return Ops::xor2(sum, Ops::affine(x, *m));
    }

private:
    uint32_t inputs_;
    std::vector<uint64_t> matrices_;
};

} // namespace
} // namespace zrk
