// The GF(2^16) code for large sets: its field, every form of its kernel, and round
// trips through ErasureCoder, which picks GF(2^8) up to 256 blocks and GF(2^16) above.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "erasure/erasure_coder.h"
#include "erasure/erasure_kernels16.h"
#include "erasure/galois_field16.h"

namespace zrk::testing {
namespace {

// Shift-and-add multiplication modulo the field's polynomial: independent of the tables.
uint16_t slowMul(uint16_t a, uint16_t b) {
    // x holds a times 2^bit, reduced by the polynomial whenever it reaches bit 16; each set bit of
    // b adds its x into the product. For b = 3 the product is a ^ (a times 2, reduced).
    uint32_t product = 0, x = a;
    for (unsigned bit = 0; bit < 16; ++bit, x <<= 1) {
        if (x & 0x10000) x ^= gf16::kPolynomial;
        if (b >> bit & 1) product ^= x;
    }
    return uint16_t(product);
}

TEST(ErasureCode16, FieldMultipliesAndInverts) {
    // Zero has no inverse, so a runs over the 65535 nonzero elements only.
    for (uint32_t a = 1; a < 65536; ++a) ASSERT_EQ(gf16::mul(uint16_t(a), gf16::inv(uint16_t(a))), 1) << a;
    std::mt19937 random(16);
    for (int i = 0; i < 200000; ++i) {
        const auto a = uint16_t(random()), b = uint16_t(random());
        // Each 32-bit draw is cut to its low 16 bits.
        ASSERT_EQ(gf16::mul(a, b), slowMul(a, b)) << a << " * " << b;
    }
}

TEST(ErasureCode16, EveryKernelFormMultipliesWords) {
    struct Shape {
        uint32_t inputs, outputs;
        size_t length, offset;
    };
    // Every length is even, because the kernels work on 16-bit words. The offsets move regions off
    // aligned addresses, and the row counts run from 1x1 to 40x9.
    const Shape shapes[] = {{1, 1, 2, 0},  {3, 5, 66, 1},   {17, 4, 1000, 3}, {40, 9, 130, 5},
                            {5, 1, 64, 0}, {2, 3, 4096, 7}, {33, 17, 192, 2}};
    std::mt19937 random(61);
    std::string ran;
    for (const DotProduct16Form& form : dotProduct16Forms()) {
        if (!form.supported) continue;
        ran += std::string(" ") + form.name;
        for (const Shape& shape : shapes) {
            std::vector<uint16_t> coefficients(size_t(shape.inputs) * shape.outputs);
            for (uint16_t& c : coefficients) c = uint16_t(random());
            // Forcing one coefficient to 1 makes sure the identity product is exercised in every
            // shape.
            coefficients[0] = 1;
            std::vector<std::vector<uint8_t>> in(shape.inputs,
                                                 std::vector<uint8_t>(shape.length + shape.offset));
            // Each output has 64 extra bytes set to 0xA5 past its region, so a write beyond the
            // length can be seen.
            std::vector<std::vector<uint8_t>> out(
                shape.outputs, std::vector<uint8_t>(shape.length + shape.offset + 64, 0xA5));
            std::vector<const uint8_t*> inputs;
            std::vector<uint8_t*> outputs;
            for (auto& block : in) {
                for (uint8_t& b : block) b = uint8_t(random());
                inputs.push_back(block.data() + shape.offset);
            }
            for (auto& block : out) outputs.push_back(block.data() + shape.offset);
            form.kernel(coefficients.data(), shape.inputs, shape.outputs, inputs.data(), outputs.data(),
                        shape.length);
            for (uint32_t r = 0; r < shape.outputs; ++r) {
                for (size_t i = 0; i < shape.length; i += 2) {
                    uint16_t sum = 0;
                    for (uint32_t j = 0; j < shape.inputs; ++j)
                        sum ^= slowMul(coefficients[size_t(r) * shape.inputs + j],
                                       uint16_t(inputs[j][i] | inputs[j][i + 1] << 8));
                    ASSERT_EQ(outputs[r][i] | outputs[r][i + 1] << 8, sum)
                        << form.name << " " << shape.inputs << "x" << shape.outputs << " word " << i / 2;
                }
                // Only the first byte after the region is checked.
                ASSERT_EQ(outputs[r][shape.length], 0xA5) << form.name << ": wrote past the region";
            }
        }
    }
    std::cout << "GF(2^16) forms run on this processor:" << ran << "\n";
}

TEST(ErasureCode16, AnyLostBlocksUpToTheParityCountComeBackAtAnySetSize) {
    struct Layout {
        uint32_t data, parity;
        size_t length;
        uint32_t symbolBytes;
    };
    std::mt19937 random(65);
    // symbolBytes follows the block total: 250 + 6 = 256 stays at 1 byte, 255 + 2 = 257 moves to
    // 2, and 65535 + 1 = 65536 is the largest total.
    for (const Layout layout : {Layout{3, 2, 4097, 1}, Layout{250, 6, 130, 1}, Layout{255, 2, 4098, 2},
                                Layout{300, 30, 1030, 2}, Layout{2000, 3, 66, 2}, Layout{65535, 1, 2, 2}}) {
        const auto code = ErasureCoder::make(layout.data, layout.parity);
        ASSERT_TRUE(code);
        ASSERT_EQ(code->symbolBytes(), layout.symbolBytes) << layout.data << "+" << layout.parity;
        const uint32_t total = layout.data + layout.parity;
        std::vector<std::vector<uint8_t>> blocks(total, std::vector<uint8_t>(layout.length));
        for (uint32_t j = 0; j < layout.data; ++j)
            for (uint8_t& b : blocks[j]) b = uint8_t(random());
        std::vector<uint8_t*> pointers;
        for (auto& block : blocks) pointers.push_back(block.data());
        code->encode(pointers.data(), pointers.data() + layout.data, layout.length);
        const auto original = blocks;

        // As many lost as the parity makes up for, data blocks among them, then one more.
        std::vector<uint32_t> order(total);
        for (uint32_t i = 0; i < total; ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        // The first parity entries of order are the lost ones, and parity is at least 1, so moving
        // a data index to order[0] means at least one data block is lost.
        std::swap(*std::find_if(order.begin(), order.end(), [&](uint32_t i) { return i < layout.data; }),
                  order[0]);
        for (uint32_t i = 0; i < layout.parity; ++i)
            std::fill(blocks[order[i]].begin(), blocks[order[i]].end(), 0xEE);
        // The present list holds every index after the first `parity` entries, in shuffled order.
        ASSERT_TRUE(code->reconstruct(std::vector<uint32_t>(order.begin() + layout.parity, order.end()),
                                      pointers.data(), layout.length));
        for (uint32_t j = 0; j < layout.data; ++j)
            ASSERT_EQ(blocks[j], original[j]) << layout.data << "+" << layout.parity << " block " << j;
        // Dropping one more present index leaves fewer present blocks than data blocks, so
        // reconstruct must refuse.
        EXPECT_FALSE(code->reconstruct(std::vector<uint32_t>(order.begin() + layout.parity + 1, order.end()),
                                       pointers.data(), layout.length));
    }
    EXPECT_TRUE(ErasureCoder::make(65535, 1));
    // 65535 + 2 = 65537 blocks exceeds 65536, the total accepted just above.
    EXPECT_FALSE(ErasureCoder::make(65535, 2));
    EXPECT_FALSE(ErasureCoder::make(0, 1));
    // Words cannot be cut in half: an odd length is refused, not half encoded.
    const auto wide = ErasureCoder::make(300, 2);
    std::vector<uint8_t> region(301 * 4);
    std::vector<uint8_t*> pointers;
    // The 302 pointers share 301 four-byte slots, the last one reusing the first. Encoding length
    // 3, an odd byte count, must throw.
    for (uint32_t i = 0; i < 302; ++i) pointers.push_back(region.data() + (i % 301) * 4);
    EXPECT_THROW(wide->encode(pointers.data(), pointers.data() + 300, 3), std::invalid_argument);
}

} // namespace
} // namespace zrk::testing
