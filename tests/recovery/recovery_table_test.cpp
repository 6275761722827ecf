// The recovery table as stored: it reads back as written, and every count or size
// that does not fit the bytes given is refused before anything is allocated.
#include <gtest/gtest.h>

#include <functional>

#include "recovery/recovery_table.h"
#include "stream/byte_order.h"

namespace zrk {
namespace {

// Tests the stored form of the recovery table from one sample table built here. The sample has a
// slice shift of 16, three volumes and two recovery files, and one CRC per slice for each volume
// and each recovery file. The table must read back through parse() into the same bytes. Single
// header fields, overwritten at fixed offsets or cut and lengthened, must each be refused with a
// problem text. chooseSliceShift must keep storedSize within kMaxStoredSize and 7 MiB for set
// sizes from 3 to 65536 files.
RecoveryTable sampleTable() {
    RecoveryTable table;
    table.sliceShift = 16;
    table.recoveryCount = 2;
    table.recoveryIndex = 1;
    table.archiveKey.fill(0x5A);
    table.volumes = {{200000, {}}, {70000, {}}, {1, {}}};
    table.volumes[1].info.fill(7);
    // With a shift of 16 a slice is 65536 bytes, so the largest volume of 200000 bytes needs 4
    // slices, as ReadsBackAsWritten checks.
    const uint32_t slices = table.sliceCount();
    // One CRC per slice for each of the 3 volumes gives 12 values. The values are distinct, so a
    // reordering would change the written bytes.
    for (uint32_t i = 0; i < 3 * slices; ++i) table.volumeCrcs.push_back(0x1000 + i);
    // The same for the 2 recovery files gives 8 more values, from a different base.
    for (uint32_t i = 0; i < 2 * slices; ++i) table.recoveryCrcs.push_back(0x2000 + i);
    return table;
}

TEST(RecoveryTable, ReadsBackAsWritten) {
    const RecoveryTable table = sampleTable();
    EXPECT_EQ(table.sliceCount(), 4u);
    const std::vector<unsigned char> bytes = table.bytes();
    std::string problem;
    const std::optional<RecoveryTable> read = RecoveryTable::parse(bytes.data(), bytes.size(), problem);
    ASSERT_TRUE(read) << problem;
    // Writing the parsed table again and comparing whole byte vectors checks every field without a
    // field-by-field equality.
    EXPECT_EQ(read->bytes(), bytes);
}

TEST(RecoveryTable, RefusesCountsAndSizesThatDoNotFit) {
    const std::vector<unsigned char> good = sampleTable().bytes();
    // Each case overwrites one little-endian field of a valid encoding. In this test's layout the
    // format is at 0, slice shift at 4, volume count at 8, recovery count at 12, recovery index at
    // 16, and 64-bit volume sizes from 52 at a 40-byte stride.
    const struct {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> change;
    } cases[] = {
        {"unknown format", [](auto& b) { storeLe32(b.data(), 2); }},
        {"slice shift too small", [](auto& b) { storeLe32(b.data() + 4, 15); }},
        {"slice shift too large", [](auto& b) { storeLe32(b.data() + 4, 64); }},
        {"no volumes", [](auto& b) { storeLe32(b.data() + 8, 0); }},
        {"a huge volume count", [](auto& b) { storeLe32(b.data() + 8, 0xFFFFFFFF); }},
        {"more volumes than stored", [](auto& b) { storeLe32(b.data() + 8, 4); }},
        {"no recovery files", [](auto& b) { storeLe32(b.data() + 12, 0); }},
        {"more files than the field holds", [](auto& b) { storeLe32(b.data() + 12, 65534); }},
        {"its index past the count", [](auto& b) { storeLe32(b.data() + 16, 2); }},
        {"a volume larger than its slices", [](auto& b) { storeLe64(b.data() + 52, uint64_t(1) << 40); }},
        {"every volume empty",
         [](auto& b) {
             // Zeroes all three volume sizes, at offsets 52, 92 and 132.
             for (int v = 0; v < 3; ++v) storeLe64(b.data() + 52 + 40 * v, 0);
         }},
        {"cut short", [](auto& b) { b.pop_back(); }},
        {"cut to its header", [](auto& b) { b.resize(52); }},
        {"longer than its counts", [](auto& b) { b.push_back(0); }},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy of the valid bytes, so exactly one change is under
        // test.
        std::vector<unsigned char> bytes = good;
        c.change(bytes);
        std::string problem;
        EXPECT_FALSE(RecoveryTable::parse(bytes.data(), bytes.size(), problem)) << c.what;
        // A refusal must also say why, so an empty problem counts as a failure even when parse
        // returns nothing.
        EXPECT_FALSE(problem.empty()) << c.what;
    }
}

// However many files, a table stays a few mebibytes: larger sets get larger slices.
TEST(RecoveryTable, SlicesStayWithinTheirBound) {
    // Each case gives the largest volume, the file count and the shift expected. 4096 slices of 64
    // KiB still fit at shift 16 for 256 files, and one byte more moves to 17.
    const struct {
        uint64_t largest;
        uint32_t files, shift;
    } cases[] = {
        {1, 3, 16},
        {uint64_t(4096) << 16, 256, 16},
        {(uint64_t(4096) << 16) + 1, 256, 17},
        {uint64_t(700) << 20, 12, 18},
        {uint64_t(64) << 10, 11000, 16},
        {uint64_t(100) << 20, 11000, 21},  // 10,000 volumes and 10 %: at most 95 slices
        {uint64_t(1) << 40, 65536, 36},
    };
    for (const auto& c : cases) {
        // The stored size is then checked for the set that shift implies: files - 1 volumes, one
        // recovery file and the largest volume's slice count.
        const uint32_t shift = chooseSliceShift(c.largest, c.files);
        EXPECT_EQ(shift, c.shift) << c.largest << " in " << c.files;
        // The slice count is the ceiling ((largest - 1) >> shift) + 1. For example, (4096 << 16) +
        // 1 at shift 17 gives 2048 + 1 = 2049.
        const uint64_t stored =
            RecoveryTable::storedSize(c.files - 1, 1, uint32_t(((c.largest - 1) >> shift) + 1));
        EXPECT_NE(stored, 0u) << c.largest << " in " << c.files;
        EXPECT_LE(stored, RecoveryTable::kMaxStoredSize);
        EXPECT_LE(stored, uint64_t(7) << 20);
    }
}

} // namespace
} // namespace zrk
