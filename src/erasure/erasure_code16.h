// ErasureCode16: the code of ErasureCode for sets of more than 256 blocks, over
// GF(2^16) (galois_field16.h). Parity row r holds 1 / ((data + r) XOR j) for data
// block j, as in GF(2^8); every square submatrix of a Cauchy matrix is invertible, so
// any `data` of the `data + parity` blocks give back the others. At most 65,536 blocks.
//
// Blocks are regions of 16-bit little-endian words: their length in bytes is even.
// Rebuilding solves only for the lost blocks: the used parity blocks less the present
// data blocks' share leave, per parity row, a sum over the lost blocks alone, and the
// lost columns of those rows form an e x e Cauchy matrix (e lost blocks), whose
// inverse has a closed form. Its work is that of encoding e parity blocks and of e
// dot products over e blocks, plus about e x (data + e) field operations; it needs e
// regions of scratch memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "erasure/erasure_pattern.h"

namespace zrk {

class ErasureCode16 {
public:
    static constexpr uint32_t kMaxBlocks = 65536;

    // None when the counts do not fit the field (data 1 or more, parity 1 or more,
    // data + parity at most kMaxBlocks).
    static std::optional<ErasureCode16> make(uint32_t data, uint32_t parity);

    uint32_t dataCount() const { return data_; }
    uint32_t parityCount() const { return parity_; }
    // The parity rows, `parity` rows of `data` coefficients.
    const std::vector<uint16_t>& parityMatrix() const { return matrix_; }

    // As ErasureCode's; `length` is in bytes. An odd length throws std::invalid_argument.
    void encode(const uint8_t* const* data, uint8_t* const* parity, size_t length) const;
    bool reconstruct(const std::vector<uint32_t>& present, uint8_t* const* blocks, size_t length) const;

    // As ErasureCode's: a rebuild worked out once for stripes with the same blocks present.
    struct Decoding {
        ErasurePattern pattern;
        std::vector<uint16_t> syndromes;  // e rows of `data` coefficients
        std::vector<uint16_t> inverse;    // e x e
    };
    std::optional<Decoding> decoding(const std::vector<uint32_t>& present) const;
    // An odd length throws std::invalid_argument.
    void rebuild(const Decoding& decoding, uint8_t* const* blocks, size_t length) const;

private:
    ErasureCode16(uint32_t data, uint32_t parity, std::vector<uint16_t> matrix)
        : data_(data), parity_(parity), matrix_(std::move(matrix)) {}

    uint32_t data_;
    uint32_t parity_;
    std::vector<uint16_t> matrix_;
};

} // namespace zrk
