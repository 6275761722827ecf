// Every form of the region kernel the processor runs gives the portable form's bytes,
// for row counts around each form's group size, region lengths around its vector
// width and chunk, and regions at odd addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "erasure/erasure_kernels.h"
#include "erasure/galois_field.h"

namespace zrk::testing {
namespace {

TEST(ErasureKernels, EveryFormMatchesPortable) {
    struct Shape {
        uint32_t inputs, outputs;
        size_t length;
        size_t offset;  // of every region from a 64-byte boundary
    };
    const Shape shapes[] = {
        {1, 1, 1, 0},      {1, 1, 64, 0},     {2, 3, 63, 1},    {10, 1, 4099, 3},   {10, 2, 200, 7},
        {5, 7, 129, 5},    {3, 9, 1000, 31},  {17, 17, 65, 13}, {100, 10, 5000, 9}, {200, 56, 130, 63},
        {1, 8, 100000, 0}, {250, 6, 1100, 1}, {4, 16, 0, 0},
    };
    std::mt19937 random(29);
    std::string ran;
    for (const DotProductForm& form : dotProductForms()) {
        if (!form.supported) continue;
        ran += std::string(" ") + form.name;
        for (const Shape& shape : shapes) {
            std::vector<uint8_t> coefficients(size_t(shape.inputs) * shape.outputs);
            for (uint8_t& c : coefficients) c = uint8_t(random());
            coefficients[0] = 0;  // zero and one are coefficients like any other
            if (coefficients.size() > 1) coefficients[1] = 1;
            const std::vector<uint8_t> tables = expandCoefficients(coefficients.data(), coefficients.size());
            // Each region is followed by 128 bytes that no form may write.
            const size_t stride = shape.length + 128;
            std::vector<uint8_t> inputs(stride * shape.inputs + 128),
                expected(stride * shape.outputs + 128, 0x5A);
            for (uint8_t& b : inputs) b = uint8_t(random());
            std::vector<uint8_t> actual = expected;
            auto base = [&](std::vector<uint8_t>& v) {
                return v.data() + (64 - reinterpret_cast<uintptr_t>(v.data()) % 64) % 64 + shape.offset;
            };
            std::vector<const uint8_t*> in;
            std::vector<uint8_t*> wanted, got;
            for (uint32_t j = 0; j < shape.inputs; ++j) in.push_back(base(inputs) + j * stride);
            for (uint32_t r = 0; r < shape.outputs; ++r) {
                wanted.push_back(base(expected) + r * stride);
                got.push_back(base(actual) + r * stride);
            }
            dotProductPortable(tables.data(), shape.inputs, shape.outputs, in.data(), wanted.data(),
                               shape.length);
            form.kernel(tables.data(), shape.inputs, shape.outputs, in.data(), got.data(), shape.length);
            for (uint32_t r = 0; r < shape.outputs; ++r)
                ASSERT_TRUE(std::equal(got[r], got[r] + stride, wanted[r]))
                    << form.name << " " << shape.inputs << "x" << shape.outputs << " length " << shape.length
                    << " offset " << shape.offset << " row " << r;
        }
    }
    std::cout << "forms run on this processor:" << ran << "\n";
}

// The portable form against the field's own multiplication, and the bit matrix the
// affine forms use against the same products.
TEST(ErasureKernels, TablesAndMatricesMultiply) {
    for (unsigned c = 0; c < 256; ++c) {
        const uint8_t coefficient = uint8_t(c);
        const std::vector<uint8_t> table = expandCoefficients(&coefficient, 1);
        const uint64_t matrix = affineMatrix(table.data());
        std::vector<uint8_t> in(256), out(256);
        for (unsigned x = 0; x < 256; ++x) in[x] = uint8_t(x);
        const uint8_t* inputs[] = {in.data()};
        uint8_t* outputs[] = {out.data()};
        dotProductPortable(table.data(), 1, 1, inputs, outputs, 256);
        for (unsigned x = 0; x < 256; ++x) {
            const uint8_t product = gf::mul(coefficient, uint8_t(x));
            ASSERT_EQ(out[x], product) << c << " * " << x;
            unsigned affine = 0;
            for (unsigned i = 0; i < 8; ++i)
                affine |= unsigned(__builtin_parity(unsigned(matrix >> (8 * (7 - i)) & 0xFF) & x)) << i;
            ASSERT_EQ(affine, product) << c << " * " << x << " by the bit matrix";
        }
    }
}

} // namespace
} // namespace zrk::testing
