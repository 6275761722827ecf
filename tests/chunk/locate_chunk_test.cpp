// locateChunk: the search window, tag text without a valid header, and unreadable files.
#include "chunk/locate_chunk.h"

#include <gtest/gtest.h>

#include <cstring>

#include "chunk/chunk_header.h"
#include "support/scratch_folder.h"

namespace zrk {
namespace {

using testing::ScratchFolder;

// Writes a sealed 32-byte header (header size 32, data size 16) with the given tag at offset `at`;
// indexing is unchecked, so the caller keeps at + 32 within the vector.
void putHeader(std::vector<unsigned char>& bytes, size_t at, const char* tag) {
    ChunkHeader h;
    h.setTag(tag);
    h.setHeaderSize(32);
    h.setDataSize(16);
    h.sealHeaderCrc();
    std::memcpy(&bytes[at], h.bytes(), 32);
}

TEST(LocateChunk, SkipsTagTextThatIsNotAValidHeader) {
    std::vector<unsigned char> bytes(5000, 0xCC);
    // Tag text at offset 100 comes before every real header, so a search that matched the tag
    // alone would return 100 instead of 3001.
    std::memcpy(&bytes[100], "ZRKS settings", 13);  // the tag as text in the program's strings
    putHeader(bytes, 1001, "ZRKD");
    putHeader(bytes, 3001, "ZRKS");
    putHeader(bytes, 4001, "ZRKS");
    // Two ZRKS headers, at 3001 and 4001: the earliest one is returned. The odd offsets show that
    // no alignment is required.
    EXPECT_EQ(locateChunkIn(bytes.data(), bytes.size(), "ZRKS"), 3001u);
    EXPECT_EQ(locateChunkIn(bytes.data(), bytes.size(), "ZRKD"), 1001u);
    EXPECT_EQ(locateChunkIn(bytes.data(), bytes.size(), "INFO"), kChunkNotFound);

    // A header at the very end is still inside the search; one byte short is not.
    putHeader(bytes, bytes.size() - 32, "INFO");
    // With 5000 bytes the header sits at 4968 and fills 4968..4999, so cutting one byte from the
    // length leaves it incomplete.
    EXPECT_EQ(locateChunkIn(bytes.data(), bytes.size(), "INFO"), bytes.size() - 32);
    EXPECT_EQ(locateChunkIn(bytes.data(), bytes.size() - 1, "INFO"), kChunkNotFound);

    ScratchFolder folder;
    folder.write("program.exe", bytes);
    // The file search must give the same offsets as the in-memory search over the same bytes.
    EXPECT_EQ(locateChunk(folder.path("program.exe"), "ZRKS"), 3001u);
    EXPECT_EQ(locateChunk(folder.path("program.exe"), "DFDT"), kChunkNotFound);
}

TEST(LocateChunk, SearchesOnlyTheFirstMebibyte) {
    std::vector<unsigned char> bytes(kLocateWindow + 4096, 0);
    // Starting at kLocateWindow - 31, the header's last byte falls one past the window.
    putHeader(bytes, kLocateWindow - 31, "ZRKD");  // straddles the window's end
    putHeader(bytes, kLocateWindow + 100, "INFO");
    ScratchFolder folder;
    const std::string big = folder.path("big.exe");
    folder.write("big.exe", bytes);
    EXPECT_EQ(locateChunk(big, "ZRKD"), kChunkNotFound);
    EXPECT_EQ(locateChunk(big, "INFO"), kChunkNotFound);

    // This overwrites most of the ZRKD header, and the file is written again so the search sees
    // the change.
    putHeader(bytes, kLocateWindow - 32, "ZRKS");  // the last place that still counts
    folder.write("big.exe", bytes);
    EXPECT_EQ(locateChunk(big, "ZRKS"), kLocateWindow - 32);
}

TEST(LocateChunk, MissingShortAndEmptyFilesAreNotFound) {
    ScratchFolder folder;
    EXPECT_EQ(locateChunk(folder.path("missing.exe"), "ZRKS"), kChunkNotFound);

    // A 32-byte file is the smallest that can hold a whole header.
    std::vector<unsigned char> bytes(32, 0);
    putHeader(bytes, 0, "ZRKS");
    folder.write("exact.exe", bytes);
    EXPECT_EQ(locateChunk(folder.path("exact.exe"), "ZRKS"), 0u);

    bytes.resize(31);
    folder.write("short.exe", bytes);
    EXPECT_EQ(locateChunk(folder.path("short.exe"), "ZRKS"), kChunkNotFound);

    // An empty file and a null buffer of zero length both give kChunkNotFound, not a read.
    folder.write("empty.exe", "");
    EXPECT_EQ(locateChunk(folder.path("empty.exe"), "ZRKS"), kChunkNotFound);
    EXPECT_EQ(locateChunkIn(nullptr, 0, "ZRKS"), kChunkNotFound);
}

} // namespace
} // namespace zrk
