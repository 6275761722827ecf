// ErasureCoder: the erasure code for a set of any size up to 65,536 blocks. Up to 256
// blocks it is ErasureCode over GF(2^8), byte by byte, the layout other Cauchy coders
// share; above, ErasureCode16 over GF(2^16), word by word. Which one a set gets
// depends only on its counts, so a reader picks the same code as the writer did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "erasure/erasure_code.h"
#include "erasure/erasure_code16.h"

namespace zrk {

class ErasureCoder {
public:
    static constexpr uint32_t kMaxBlocks = ErasureCode16::kMaxBlocks;

    // None when the counts do not fit (data 1 or more, parity 1 or more, data +
    // parity at most kMaxBlocks).
    static std::optional<ErasureCoder> make(uint32_t data, uint32_t parity);

    uint32_t dataCount() const;
    uint32_t parityCount() const;
    // Bytes per field element: 1 or 2. Block lengths must be multiples of it.
    uint32_t symbolBytes() const { return std::holds_alternative<ErasureCode>(code_) ? 1 : 2; }

    // As ErasureCode's; a length not a multiple of symbolBytes() throws std::invalid_argument.
    void encode(const uint8_t* const* data, uint8_t* const* parity, size_t length) const;
    bool reconstruct(const std::vector<uint32_t>& present, uint8_t* const* blocks, size_t length) const;

    // As the codes': a rebuild worked out once for the stripes with the same blocks present.
    using Decoding = std::variant<ErasureCode::Decoding, ErasureCode16::Decoding>;
    std::optional<Decoding> decoding(const std::vector<uint32_t>& present) const;
    void rebuild(const Decoding& decoding, uint8_t* const* blocks, size_t length) const;

private:
    template <class Code>
    explicit ErasureCoder(Code code) : code_(std::move(code)) {}

    std::variant<ErasureCode, ErasureCode16> code_;
};

} // namespace zrk
