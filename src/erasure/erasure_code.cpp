// The Cauchy code: building its matrix, encoding, and rebuilding lost blocks through
// the inverse of the rows of the blocks still there.
#include "erasure/erasure_code.h"

#include "erasure/erasure_kernels.h"
#include "erasure/galois_field.h"
#include "erasure/matrix_inverse.h"

namespace zrk {

std::optional<ErasureCode> ErasureCode::make(uint32_t data, uint32_t parity) {
    if (data == 0 || parity == 0 || data > kMaxBlocks || parity > kMaxBlocks - data) return std::nullopt;
    std::vector<uint8_t> matrix(size_t(data) * parity);
    for (uint32_t r = 0; r < parity; ++r)
        for (uint32_t j = 0; j < data; ++j) matrix[size_t(r) * data + j] = gf::inv(uint8_t((data + r) ^ j));
    return ErasureCode(data, parity, std::move(matrix));
}

ErasureCode::ErasureCode(uint32_t data, uint32_t parity, std::vector<uint8_t> matrix)
    : data_(data),
      parity_(parity),
      matrix_(std::move(matrix)),
      tables_(expandCoefficients(matrix_.data(), matrix_.size())) {}

void ErasureCode::encode(const uint8_t* const* data, uint8_t* const* parity, size_t length) const {
    bestDotProduct()(tables_.data(), data_, parity_, data, parity, length);
}

bool invertMatrix(std::vector<uint8_t> m, uint32_t n, std::vector<uint8_t>& inverse) {
    return invertOver<uint8_t, gf::mul, gf::inv>(std::move(m), n, inverse);
}

bool ErasureCode::reconstruct(const std::vector<uint32_t>& present, uint8_t* const* blocks, size_t length) const {
    const std::optional<Decoding> prepared = decoding(present);
    if (prepared) rebuild(*prepared, blocks, length);
    return bool(prepared);
}

std::optional<ErasureCode::Decoding> ErasureCode::decoding(const std::vector<uint32_t>& present) const {
    std::optional<ErasurePattern> pattern = findErasures(present, data_, parity_);
    if (!pattern) return std::nullopt;
    if (pattern->lost.empty()) return Decoding{std::move(*pattern), {}};
    const auto& [lost, kept, rows] = *pattern;
    const uint32_t e = uint32_t(lost.size());

    // Parity block r is the kept blocks' products plus the lost blocks' products. The
    // lost columns of the used rows, 1 / ((data + r) XOR j), form an e x e Cauchy matrix
    // S with a closed-form inverse; so the lost blocks are S^-1 times the used parity
    // blocks plus S^-1 B times the kept blocks (B, the kept columns of the used rows):
    // one pass over the `data` blocks present, after e x e x data operations on
    // coefficients.
    std::vector<uint8_t> x, y;
    for (uint32_t r : rows) x.push_back(uint8_t(data_ + r));
    for (uint32_t j : lost) y.push_back(uint8_t(j));
    const std::vector<uint8_t> inverse = invertCauchy<uint8_t, gf::mul, gf::inv>(x, y);
    std::vector<uint8_t> coefficients(size_t(e) * data_, 0);
    for (uint32_t a = 0; a < e; ++a) {
        uint8_t* row = coefficients.data() + size_t(a) * data_;
        for (uint32_t b = 0; b < e; ++b) {
            const uint8_t factor = inverse[size_t(a) * e + b];
            const uint8_t* parityRow = matrix_.data() + size_t(rows[b]) * data_;
            for (size_t i = 0; i < kept.size(); ++i) row[i] ^= gf::mul(factor, parityRow[kept[i]]);
            row[kept.size() + b] = factor;
        }
    }
    return Decoding{std::move(*pattern), expandCoefficients(coefficients.data(), coefficients.size())};
}

void ErasureCode::rebuild(const Decoding& decoding, uint8_t* const* blocks, size_t length) const {
    const auto& [lost, kept, rows] = decoding.pattern;
    if (lost.empty()) return;
    std::vector<const uint8_t*> inputs;
    for (uint32_t j : kept) inputs.push_back(blocks[j]);
    for (uint32_t r : rows) inputs.push_back(blocks[data_ + r]);
    std::vector<uint8_t*> outputs;
    for (uint32_t j : lost) outputs.push_back(blocks[j]);
    bestDotProduct()(decoding.tables.data(), data_, uint32_t(lost.size()), inputs.data(), outputs.data(), length);
}

} // namespace zrk
