// Scratch folders: never shared, gone afterwards with all they hold, names beyond ASCII.
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

namespace zrk::testing {
namespace {

TEST(ScratchFolder, EachIsItsOwnAndIsRemovedWithEverythingInIt) {
    std::filesystem::path first, second;
    {
        ScratchFolder a, b;
        first = a.host();
        second = b.host();
        EXPECT_NE(first, second);
        a.write("\xE6\x97\xA5.bin", "abc");  // a name beyond ASCII
        EXPECT_EQ(a.read("\xE6\x97\xA5.bin"), (std::vector<unsigned char>{'a', 'b', 'c'}));
        std::filesystem::create_directory(a.host("sub"));
        a.write("sub/x", std::vector<unsigned char>{1});
        EXPECT_TRUE(b.read("\xE6\x97\xA5.bin").empty());
        EXPECT_EQ(a.path("sub/x"), a.path() + "\\sub\\x");
    }
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
}

} // namespace
} // namespace zrk::testing
