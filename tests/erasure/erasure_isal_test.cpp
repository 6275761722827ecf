// Our code against an erasure coder we did not write: with the same field, the same
// Cauchy rows and the same table layout, ISA-L's encoder must give our parity bytes,
// and rebuilding through ISA-L's inverse must give what our reconstruct gives.
#include <gtest/gtest.h>
#include <isa-l/erasure_code.h>

#include <algorithm>
#include <random>
#include <vector>

#include "erasure/erasure_code.h"
#include "erasure/erasure_kernels.h"
#include "erasure/galois_field.h"

namespace zrk::testing {
namespace {

TEST(ErasureIsal, SameProducts) {
    // All 65536 byte pairs are compared with ISA-L's own multiplication.
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned b = 0; b < 256; ++b)
            ASSERT_EQ(gf::mul(uint8_t(a), uint8_t(b)), ::gf_mul(uint8_t(a), uint8_t(b)));
}

TEST(ErasureIsal, SameParityAndSameRebuiltBlocks) {
    struct Layout {
        uint32_t data, parity;
    };
    const size_t length = 4099;  // not a multiple of any vector width
    std::mt19937 random(41);
    for (const Layout layout :
         {Layout{10, 1}, Layout{10, 2}, Layout{100, 10}, Layout{200, 56}, Layout{1, 1}}) {
        // k and m follow ISA-L's names: data count and total block count.
        const int k = int(layout.data), p = int(layout.parity), m = k + p;
        const auto code = ErasureCode::make(layout.data, layout.parity);
        ASSERT_TRUE(code);
        std::vector<uint8_t> full(size_t(m) * k);
        // ISA-L fills an m by k matrix with k identity rows followed by the Cauchy rows, so our
        // parity rows must match the part from offset k*k on. For 10 + 2 that is 120 bytes, with
        // the parity rows starting at 100.
        gf_gen_cauchy1_matrix(full.data(), m, k);
        ASSERT_TRUE(
            std::equal(code->parityMatrix().begin(), code->parityMatrix().end(), full.begin() + k * k));
        // ISA-L's tables take 32 bytes for each coefficient, and expandCoefficients must give the
        // same layout byte for byte.
        std::vector<uint8_t> theirTables(32 * size_t(k) * p);
        ec_init_tables(k, p, full.data() + k * k, theirTables.data());
        ASSERT_EQ(expandCoefficients(full.data() + k * k, size_t(k) * p), theirTables);

        std::vector<std::vector<uint8_t>> ours(m, std::vector<uint8_t>(length));
        for (int j = 0; j < k; ++j)
            for (uint8_t& b : ours[j]) b = uint8_t(random());
        std::vector<std::vector<uint8_t>> theirs = ours;
        std::vector<uint8_t*> ourBlocks, theirBlocks;
        for (int i = 0; i < m; ++i) {
            ourBlocks.push_back(ours[i].data());
            theirBlocks.push_back(theirs[i].data());
        }
        code->encode(ourBlocks.data(), ourBlocks.data() + k, length);
        // ISA-L encodes a copy of the same data, and each parity block must come out identical.
        ec_encode_data(int(length), k, p, theirTables.data(), theirBlocks.data(), theirBlocks.data() + k);
        for (int r = k; r < m; ++r) ASSERT_EQ(ours[r], theirs[r]) << k << "+" << p << " parity " << r - k;

        // Lose `parity` blocks at random, data and parity alike.
        std::vector<int> order(m);
        for (int i = 0; i < m; ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        std::swap(*std::find_if(order.begin(), order.end(), [&](int i) { return i < k; }),
                  order[0]);  // one data block at least
        std::vector<int> survivors(order.begin() + p, order.end());
        // After sorting, the first k survivors are the lowest indices. lostData is sorted so that
        // rebuilt[i] matches lostData[i].
        std::sort(survivors.begin(), survivors.end());
        std::vector<int> lostData;
        for (int i = 0; i < p; ++i)
            if (order[i] < k) lostData.push_back(order[i]);
        std::sort(lostData.begin(), lostData.end());

        // ISA-L's way: invert the rows of the first k survivors, apply the lost rows.
        std::vector<uint8_t> rows(size_t(k) * k), inverse(size_t(k) * k), decode;
        // The rows of the first k survivors form a square matrix. Row j of its inverse rebuilds
        // data block j from those survivors, and gf_invert_matrix returns 0 when the inversion
        // succeeds.
        for (int i = 0; i < k; ++i) std::copy_n(full.begin() + survivors[i] * k, k, rows.begin() + i * k);
        ASSERT_EQ(gf_invert_matrix(rows.data(), inverse.data(), k), 0);
        for (int j : lostData)
            decode.insert(decode.end(), inverse.begin() + j * k, inverse.begin() + (j + 1) * k);
        std::vector<std::vector<uint8_t>> rebuilt(lostData.size(), std::vector<uint8_t>(length));
        std::vector<uint8_t*> sources, targets;
        for (int i = 0; i < k; ++i) sources.push_back(theirs[survivors[i]].data());
        for (auto& block : rebuilt) targets.push_back(block.data());
        // When every lost block was parity, there is no data to rebuild and ISA-L is not called.
        if (!lostData.empty()) {
            std::vector<uint8_t> decodeTables(32 * size_t(k) * lostData.size());
            ec_init_tables(k, int(lostData.size()), decode.data(), decodeTables.data());
            ec_encode_data(int(length), k, int(lostData.size()), decodeTables.data(), sources.data(),
                           targets.data());
        }

        // Our lost blocks are zeroed, and reconstruct receives every survivor, which may be more
        // than k.
        for (int i = 0; i < p; ++i) std::fill(ours[order[i]].begin(), ours[order[i]].end(), 0);
        ASSERT_TRUE(code->reconstruct(std::vector<uint32_t>(survivors.begin(), survivors.end()),
                                      ourBlocks.data(), length));
        for (size_t i = 0; i < lostData.size(); ++i) {
            EXPECT_EQ(ours[lostData[i]], rebuilt[i]) << k << "+" << p << " data block " << lostData[i];
            // theirs never lost a block, so it still holds the data that was encoded.
            EXPECT_EQ(ours[lostData[i]], theirs[lostData[i]]);
        }
    }
}

} // namespace
} // namespace zrk::testing
