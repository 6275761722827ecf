// Volume sizes as typed: units, fractions, and the values that must be refused.
#include <gtest/gtest.h>

#include "size_parser.h"

namespace zrk::tool {
namespace {

// The single-letter units and their B forms are powers of 1000, the iB forms are powers of 1024,
// and unit letters match in any case.
TEST(SizeParser, DecimalAndBinaryUnits) {
    EXPECT_EQ(parseSize("65536"), 65536u);
    EXPECT_EQ(parseSize("700M"), 700000000u);
    EXPECT_EQ(parseSize("700MB"), 700000000u);
    EXPECT_EQ(parseSize("1k"), 1000u);
    EXPECT_EQ(parseSize("1KiB"), 1024u);
    EXPECT_EQ(parseSize("1GiB"), 1073741824u);
    EXPECT_EQ(parseSize("1gib"), 1073741824u);
    EXPECT_EQ(parseSize("2TiB"), 2199023255552u);
    EXPECT_EQ(parseSize("3T"), 3000000000000u);
    EXPECT_EQ(parseSize("10B"), 10u);
}

// Fractions are scaled exactly rather than through floating point: 1.5MiB is 1.5 × 1048576 =
// 1572864 with nothing lost.
TEST(SizeParser, FractionsAreExact) {
    EXPECT_EQ(parseSize("4.7G"), 4700000000u);
    EXPECT_EQ(parseSize("1.5MiB"), 1572864u);
    EXPECT_EQ(parseSize(".5k"), 500u);
    // Rounded down to whole bytes.
    EXPECT_EQ(parseSize("0.0015k"), 1u);
    // 1.3333333333333 × 1024 is about 1365.33, which is cut down to 1365.
    EXPECT_EQ(parseSize("1.3333333333333KiB"), 1365u);
}

// Media names match in any case but only as a whole word.
TEST(SizeParser, NamedSizesOfMedia) {
    const std::pair<const char*, uint64_t> cases[] = {
        {"fat32", 4294967295u},  {"FAT32", 4294967295u}, {"cd", 700000000u},  {"dvd", 4700000000u},
        {"dvd-dl", 8500000000u}, {"bd", 25000000000u},   {"email", 25000000u}};
    for (const auto& [name, bytes] : cases) EXPECT_EQ(parseSize(name), bytes) << name;
    EXPECT_FALSE(parseSize("dvd2").has_value());
}

// A fraction needs a unit, because "1.5" alone is refused while "0.0015k" is taken. Sizes that
// come to zero bytes and values above UINT64_MAX are refused, and so is 20000000T, which is
// 2×10^19 bytes.
TEST(SizeParser, RefusesMalformedZeroAndOverflow) {
    for (const char* bad : {"", "M", "abc", "-1", "1.5", "1.", "1..5M", "1 M", "1MiBx", "1Q", "0", "0.0001",
                            "0k", "18446744073709551616", "20000000T", "1e6"})
        EXPECT_FALSE(parseSize(bad).has_value()) << bad;
    // The largest uint64_t itself still parses; one more, as in the refused case above, does not.
    EXPECT_EQ(parseSize("18446744073709551615"), UINT64_MAX);
}

} // namespace
} // namespace zrk::tool
