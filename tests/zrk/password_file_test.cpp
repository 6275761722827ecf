// Password files as editors save them: the same password from every encoding.
#include <gtest/gtest.h>

#include "tool_support.h"

namespace zrk::tool {
namespace {

TEST(PasswordFile, EveryEncodingGivesTheSamePassword) {
    using namespace std::string_literals;
    const std::pair<const char*, std::string> cases[] = {
        {"UTF-8", "p\xC3\xA4ss\nnext\n"s},
        {"UTF-8, CRLF, no end", "p\xC3\xA4ss\r\nnext"s},
        {"UTF-8 with BOM", "\xEF\xBB\xBFp\xC3\xA4ss\r\n"s},
        {"UTF-16 LE with BOM", "\xFF\xFEp\0\xE4\0s\0s\0\r\0\n\0n\0"s},
        {"UTF-16 BE with BOM", "\xFE\xFF\0p\0\xE4\0s\0s\0\n"s},
    };
    for (const auto& [encoding, bytes] : cases) EXPECT_EQ(passwordInFile(bytes), "p\xC3\xA4ss") << encoding;
    // Other bytes are the password as they stand (here Latin-1), and a broken UTF-16 file is no password.
    EXPECT_EQ(passwordInFile("p\xE4ss\n"), "p\xE4ss");
    EXPECT_EQ(passwordInFile("\xFF\xFEp\0a"s), std::nullopt);
    EXPECT_EQ(passwordInFile("\xFF\xFE\x00\xD8p\0"s), std::nullopt);
    EXPECT_EQ(passwordInFile("\n"), "");
}

} // namespace
} // namespace zrk::tool
