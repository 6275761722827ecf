// ErasureCode: a systematic MDS code of `data` blocks and `parity` blocks over GF(2^8),
// from a Cauchy matrix (every square submatrix of it is invertible, so any `data` of
// the `data + parity` blocks give back all the others). Row r of the parity part holds
// 1 / ((data + r) XOR j) for data block j, the layout other Cauchy coders use too.
// At most 256 blocks in all; ErasureCoder (erasure_coder.h) takes larger sets too.
//
// Blocks are byte regions of one length; the work per byte is done by the region
// kernel of erasure_kernels.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "erasure/erasure_pattern.h"

namespace zrk {

class ErasureCode {
public:
    static constexpr uint32_t kMaxBlocks = 256;

    // None when the counts do not fit the field (data 1 or more, parity 1 or more,
    // data + parity at most kMaxBlocks).
    static std::optional<ErasureCode> make(uint32_t data, uint32_t parity);

    uint32_t dataCount() const { return data_; }
    uint32_t parityCount() const { return parity_; }
    // The parity rows, `parity` rows of `data` coefficients.
    const std::vector<uint8_t>& parityMatrix() const { return matrix_; }

    // Parity block r = sum over j of matrix[r][j] * data block j, for `length` bytes.
    void encode(const uint8_t* const* data, uint8_t* const* parity, size_t length) const;

    // Rebuilds the blocks not in `present` (indices of data blocks 0..data-1, then of
    // parity blocks data..data+parity-1) into `blocks`, which points at every block by
    // that index. At least `data` indices must be present; false when too few are.
    // Only the missing data blocks are rebuilt; parity blocks are not needed to rebuild.
    bool reconstruct(const std::vector<uint32_t>& present, uint8_t* const* blocks, size_t length) const;

    // A rebuild worked out for one set of present blocks, for every stripe that has the
    // same blocks present: reconstruct() is decoding() then rebuild().
    struct Decoding {
        ErasurePattern pattern;
        std::vector<uint8_t> tables;  // the lost blocks' rows, expanded for the kernel
    };
    // None when too few blocks are present.
    std::optional<Decoding> decoding(const std::vector<uint32_t>& present) const;
    void rebuild(const Decoding& decoding, uint8_t* const* blocks, size_t length) const;

private:
    ErasureCode(uint32_t data, uint32_t parity, std::vector<uint8_t> matrix);

    uint32_t data_;
    uint32_t parity_;
    std::vector<uint8_t> matrix_;
    std::vector<uint8_t> tables_;  // the parity rows expanded for the kernel, once per code
};

// The inverse of the n x n matrix `m` (row by row) over GF(2^8); false when singular.
bool invertMatrix(std::vector<uint8_t> m, uint32_t n, std::vector<uint8_t>& inverse);

} // namespace zrk
