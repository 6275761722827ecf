// The choice of field by set size (see erasure_coder.h).
#include "erasure/erasure_coder.h"

#include <type_traits>

namespace zrk {

std::optional<ErasureCoder> ErasureCoder::make(uint32_t data, uint32_t parity) {
    // Checking data against kMaxBlocks first keeps kMaxBlocks - data from wrapping, and comparing
    // parity with that difference avoids the overflow data + parity could hit. For example, data 1
    // with parity 0xFFFFFFFF would sum to 0 but is rejected here.
    if (data == 0 || parity == 0 || data > kMaxBlocks || parity > kMaxBlocks - data) return std::nullopt;
    // At exactly ErasureCode::kMaxBlocks blocks the set still takes the byte-wise code: 200 + 56
    // goes here, 200 + 57 takes ErasureCode16. The dereference relies on make accepting counts
    // that passed the check above.
    if (data + parity <= ErasureCode::kMaxBlocks) return ErasureCoder(*ErasureCode::make(data, parity));
    return ErasureCoder(*ErasureCode16::make(data, parity));
}

uint32_t ErasureCoder::dataCount() const {
    return std::visit([](const auto& code) { return code.dataCount(); }, code_);
}

uint32_t ErasureCoder::parityCount() const {
    return std::visit([](const auto& code) { return code.parityCount(); }, code_);
}

void ErasureCoder::encode(const uint8_t* const* data, uint8_t* const* parity, size_t length) const {
    std::visit([&](const auto& code) { code.encode(data, parity, length); }, code_);
}

std::optional<ErasureCoder::Decoding> ErasureCoder::decoding(const std::vector<uint32_t>& present) const {
    return std::visit(
        [&](const auto& code) -> std::optional<Decoding> {
            auto prepared = code.decoding(present);
            if (!prepared) return std::nullopt;
            // The variant alternative follows the code that prepared it, and rebuild depends on
            // that match.
            return Decoding(std::move(*prepared));
        },
        code_);
}

void ErasureCoder::rebuild(const Decoding& decoding, uint8_t* const* blocks, size_t length) const {
    std::visit(
        [&](const auto& code) {
            using Code = std::decay_t<decltype(code)>;
            // std::get throws std::bad_variant_access when the Decoding came from a coder over the
            // other field.
            code.rebuild(std::get<typename Code::Decoding>(decoding), blocks, length);
        },
        code_);
}

bool ErasureCoder::reconstruct(const std::vector<uint32_t>& present, uint8_t* const* blocks,
                               size_t length) const {
    return std::visit([&](const auto& code) { return code.reconstruct(present, blocks, length); }, code_);
}

} // namespace zrk
