// The Cauchy code: whichever blocks are lost, up to the parity count, the rest give
// them back byte for byte; with more lost, it says so instead of guessing.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "erasure/erasure_code.h"

namespace zrk::testing {
namespace {

TEST(ErasureCode, AnyLostBlocksUpToTheParityCountComeBack) {
    struct Layout {
        uint32_t data, parity;
    };
    std::mt19937 random(7);
    for (const Layout layout : {Layout{1, 1}, Layout{3, 2}, Layout{10, 4}, Layout{200, 56}}) {
        const auto code = ErasureCode::make(layout.data, layout.parity);
        ASSERT_TRUE(code);
        const uint32_t total = layout.data + layout.parity;
        const size_t length = 333;
        std::vector<std::vector<uint8_t>> blocks(total, std::vector<uint8_t>(length));
        for (uint32_t j = 0; j < layout.data; ++j)
            for (uint8_t& b : blocks[j]) b = uint8_t(random());
        std::vector<uint8_t*> pointers;
        for (auto& block : blocks) pointers.push_back(block.data());
        code->encode(pointers.data(), pointers.data() + layout.data, length);
        const auto original = blocks;

        for (int trial = 0; trial < 5; ++trial) {
            std::vector<uint32_t> order(total);
            for (uint32_t i = 0; i < total; ++i) order[i] = i;
            std::shuffle(order.begin(), order.end(), random);
            const uint32_t lostCount = trial == 0 ? layout.parity : uint32_t(random() % (layout.parity + 1));
            std::vector<uint32_t> present(order.begin() + lostCount, order.end());
            for (uint32_t i = 0; i < lostCount; ++i) std::fill(blocks[order[i]].begin(), blocks[order[i]].end(), 0xEE);
            ASSERT_TRUE(code->reconstruct(present, pointers.data(), length));
            for (uint32_t j = 0; j < layout.data; ++j) ASSERT_EQ(blocks[j], original[j]) << layout.data << "+" << layout.parity;
            blocks = original;
        }
        // One block more than the parity can make up for.
        std::vector<uint32_t> tooFew;
        for (uint32_t i = layout.parity + 1; i < total; ++i) tooFew.push_back(i);
        EXPECT_FALSE(code->reconstruct(tooFew, pointers.data(), length));
    }
    EXPECT_FALSE(ErasureCode::make(200, 57));
    EXPECT_FALSE(ErasureCode::make(0, 1));
}

// A caller that lists a block twice still gets its lost blocks back.
TEST(ErasureCode, RepeatedIndicesCountOnce) {
    const auto code = ErasureCode::make(3, 2);
    std::vector<std::vector<uint8_t>> blocks = {{1, 2}, {3, 4}, {5, 6}, {0, 0}, {0, 0}};
    std::vector<uint8_t*> pointers;
    for (auto& block : blocks) pointers.push_back(block.data());
    code->encode(pointers.data(), pointers.data() + 3, 2);
    const auto original = blocks;
    blocks[0] = blocks[1] = {0xEE, 0xEE};
    ASSERT_TRUE(code->reconstruct({2, 2, 3, 4}, pointers.data(), 2));
    EXPECT_EQ(blocks, original);
}

} // namespace
} // namespace zrk::testing
