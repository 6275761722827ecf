// --recovery as typed: counts and percentages, rounded up, and what is refused.
#include <gtest/gtest.h>

#include "recovery_amount.h"

namespace zrk::tool {
namespace {

// Percentages are of the volume count and rounded up: 10% of 4 is 0.4, giving 1; 50% of 3 is 1.5,
// giving 2; 1% of 250 is 2.5, giving 3. A plain count stands whatever the volume count is.
TEST(RecoveryAmount, CountsAndPercentagesRoundedUp) {
    const struct {
        const char* text;
        uint64_t volumes;
        uint64_t files;
    } cases[] = {{"2", 4, 2}, {"65535", 1, 65535}, {"10%", 4, 1}, {"50%", 3, 2}, {"100%", 7, 7}, {"1%", 250, 3}};
    for (const auto& c : cases) {
        const std::optional<RecoveryAmount> amount = parseRecovery(c.text);
        ASSERT_TRUE(amount) << c.text;
        EXPECT_EQ(recoveryFiles(*amount, c.volumes), c.files) << c.text;
    }
    // Refused are zero, counts above 65535, more than 100%, fractions, signs, exponents, a doubled
    // percent sign and leading zeros.
    for (const char* bad : {"", "0", "0%", "65536", "101%", "%", "2.5", "-1", "1e2", "x", "10%%", "0010"})
        EXPECT_FALSE(parseRecovery(bad)) << bad;
}

} // namespace
} // namespace zrk::tool
