// The GF(2^16) Cauchy code: its matrix, encoding, and rebuilding through the inverse
// of the lost columns of the used parity rows (see erasure_code16.h).
#include "erasure/erasure_code16.h"

#include <stdexcept>

#include "erasure/erasure_kernels16.h"
#include "erasure/galois_field16.h"
#include "erasure/matrix_inverse.h"

namespace zrk {
namespace {

void requireWords(size_t length) {
    if (length % 2 != 0) throw std::invalid_argument("GF(2^16) erasure code: region length must be even");
}

} // namespace

std::optional<ErasureCode16> ErasureCode16::make(uint32_t data, uint32_t parity) {
    if (data == 0 || parity == 0 || data > kMaxBlocks || parity > kMaxBlocks - data) return std::nullopt;
    std::vector<uint16_t> matrix(size_t(data) * parity);
    for (uint32_t r = 0; r < parity; ++r)
        for (uint32_t j = 0; j < data; ++j)
            matrix[size_t(r) * data + j] = gf16::inv(uint16_t((data + r) ^ j));
    return ErasureCode16(data, parity, std::move(matrix));
}

void ErasureCode16::encode(const uint8_t* const* data, uint8_t* const* parity, size_t length) const {
    requireWords(length);
    bestDotProduct16()(matrix_.data(), data_, parity_, data, parity, length);
}

bool ErasureCode16::reconstruct(const std::vector<uint32_t>& present, uint8_t* const* blocks,
                                size_t length) const {
    requireWords(length);
    const std::optional<Decoding> prepared = decoding(present);
    if (prepared) rebuild(*prepared, blocks, length);
    return bool(prepared);
}

std::optional<ErasureCode16::Decoding> ErasureCode16::decoding(const std::vector<uint32_t>& present) const {
    std::optional<ErasurePattern> pattern = findErasures(present, data_, parity_);
    if (!pattern) return std::nullopt;
    if (pattern->lost.empty()) return Decoding{std::move(*pattern), {}, {}};
    const auto& [lost, kept, rows] = *pattern;
    const uint32_t e = uint32_t(lost.size());

    // Syndromes: used parity block r plus the present data blocks' share of it, the
    // sum over the lost blocks alone. Inputs: the present data blocks, then the
    // used parity blocks (coefficient 1 for its own row).
    std::vector<uint16_t> coefficients(size_t(e) * data_, 0);
    for (uint32_t a = 0; a < e; ++a) {
        uint16_t* row = coefficients.data() + size_t(a) * data_;
        for (size_t i = 0; i < kept.size(); ++i) row[i] = matrix_[size_t(rows[a]) * data_ + kept[i]];
        row[kept.size() + a] = 1;
    }
    // The lost columns of the used rows, 1 / ((data + r) XOR j): a Cauchy matrix.
    std::vector<uint16_t> x, y;
    for (uint32_t r : rows) x.push_back(uint16_t(data_ + r));
    for (uint32_t j : lost) y.push_back(uint16_t(j));
    std::vector<uint16_t> inverse = invertCauchy<uint16_t, gf16::mul, gf16::inv>(x, y);
    return Decoding{std::move(*pattern), std::move(coefficients), std::move(inverse)};
}

void ErasureCode16::rebuild(const Decoding& decoding, uint8_t* const* blocks, size_t length) const {
    requireWords(length);
    const auto& [lost, kept, rows] = decoding.pattern;
    const uint32_t e = uint32_t(lost.size());
    if (e == 0) return;
    std::vector<const uint8_t*> inputs;
    for (uint32_t j : kept) inputs.push_back(blocks[j]);
    for (uint32_t r : rows) inputs.push_back(blocks[data_ + r]);
    std::vector<uint8_t> scratch(size_t(e) * length);
    std::vector<uint8_t*> syndromes;
    for (uint32_t a = 0; a < e; ++a) syndromes.push_back(scratch.data() + size_t(a) * length);
    bestDotProduct16()(decoding.syndromes.data(), data_, e, inputs.data(), syndromes.data(), length);
    std::vector<uint8_t*> targets;
    for (uint32_t j : lost) targets.push_back(blocks[j]);
    std::vector<const uint8_t*> sums(syndromes.begin(), syndromes.end());
    bestDotProduct16()(decoding.inverse.data(), e, e, sums.data(), targets.data(), length);
}

} // namespace zrk
