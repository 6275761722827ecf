// The choice of field by set size (see erasure_coder.h).
#include "erasure/erasure_coder.h"

namespace zrk {

std::optional<ErasureCoder> ErasureCoder::make(uint32_t data, uint32_t parity) {
    if (data == 0 || parity == 0 || data > kMaxBlocks || parity > kMaxBlocks - data) return std::nullopt;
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

bool ErasureCoder::reconstruct(const std::vector<uint32_t>& present, uint8_t* const* blocks,
                               size_t length) const {
    return std::visit([&](const auto& code) { return code.reconstruct(present, blocks, length); }, code_);
}

} // namespace zrk
