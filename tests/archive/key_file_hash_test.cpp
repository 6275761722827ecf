// The key file's digest (its SHA-512, checked against sha512sum) is the password of
// both the writer and the combine, so it must not drift.
#include "archive/key_file_hash.h"

#include <gtest/gtest.h>

#include "archive_test_support.h"

namespace zrk::testing {
namespace {

std::vector<unsigned char> modulo251(size_t size) {
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i % 251);
    return bytes;
}

TEST(KeyFileHash, DigestIsTheFilesSha512InLowerCaseHex) {
    const struct {
        std::vector<unsigned char> bytes;
        const char* sha512;
    } cases[] = {
        {{},
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
         "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        {{'a', 'b', 'c'},
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        // Two full read blocks and a part of a third.
        {modulo251(131089),
         "ee3446f569ae18098300321a0b4da7cffbae2b8454c5d1ff64c42500537f5fc3"
         "532560f4de1ebe8a6b2e9dc9def3d6adfbc6041a31052f6d49ed726be42721d5"},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        folder.write("key", c.bytes);
        std::string hex;
        uint32_t error = 0;
        ASSERT_EQ(hashKeyFile(systemFileSystem(), folder.path("key"), hex, error), KeyFileHash::Hashed);
        EXPECT_EQ(hex, c.sha512);
    }
}

TEST(KeyFileHash, MissingFileCannotBeOpened) {
    ScratchFolder folder;
    std::string hex;
    uint32_t error = 0;
    EXPECT_EQ(hashKeyFile(systemFileSystem(), folder.path("absent"), hex, error), KeyFileHash::CannotOpen);
    EXPECT_NE(error, 0u);
    EXPECT_TRUE(hex.empty());
}

} // namespace
} // namespace zrk::testing
