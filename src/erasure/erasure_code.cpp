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
    // The first `data` blocks present, and the rows of the full matrix (identity on
    // top of the parity rows) that made them.
    std::vector<uint32_t> used;
    for (uint32_t index : present)
        if (index < data_ + parity_ && used.size() < data_) used.push_back(index);
    if (used.size() < data_) return false;
    std::vector<bool> have(data_, false);
    for (uint32_t index : used)
        if (index < data_) have[index] = true;
    std::vector<uint32_t> lost;
    for (uint32_t j = 0; j < data_; ++j)
        if (!have[j]) lost.push_back(j);
    if (lost.empty()) return true;

    std::vector<uint8_t> rows(size_t(data_) * data_, 0);
    for (uint32_t i = 0; i < data_; ++i) {
        const uint32_t index = used[i];
        if (index < data_) {
            rows[size_t(i) * data_ + index] = 1;
        } else {
            for (uint32_t j = 0; j < data_; ++j) rows[size_t(i) * data_ + j] = matrix_[size_t(index - data_) * data_ + j];
        }
    }
    std::vector<uint8_t> inverse;
    if (!invertMatrix(rows, data_, inverse)) return false;  // not reached: every Cauchy submatrix inverts

    // Lost data block j is row j of the inverse applied to the blocks used.
    std::vector<uint8_t> coefficients;
    std::vector<uint8_t*> outputs;
    for (uint32_t j : lost) {
        coefficients.insert(coefficients.end(), inverse.begin() + size_t(j) * data_,
                            inverse.begin() + size_t(j + 1) * data_);
        outputs.push_back(blocks[j]);
    }
    std::vector<const uint8_t*> inputs;
    for (uint32_t index : used) inputs.push_back(blocks[index]);
    const std::vector<uint8_t> tables = expandCoefficients(coefficients.data(), coefficients.size());
    bestDotProduct()(tables.data(), data_, uint32_t(outputs.size()), inputs.data(), outputs.data(), length);
    return true;
}

} // namespace zrk
