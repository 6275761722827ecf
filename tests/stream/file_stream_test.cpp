// FileStream over real files: open modes, end flag, positions, size and whole-file load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stream/copy_buffer.h"
#include "stream/file_stream.h"
#include "stream/paths.h"
#include "stream/system_error.h"
#include "test_folder.h"

namespace zrk {
namespace {

using FileStreamTest = testing::ScratchFolderTest;

// A default-constructed stream has no handle, so every operation fails with 0 while isAtEnd
// reports 1 and tell gives the no-position value; close on a stream that was never opened still
// returns 1.
TEST(FileStreamClosed, FreshStreamIsAtEndAndHasNoPosition) {
    FileStream f;
    EXPECT_EQ(f.isAtEnd(), 1u);
    EXPECT_EQ(f.handle(), FileStream::kInvalidHandle);
    EXPECT_EQ(f.tell(), Stream::kNoPosition);
    unsigned char b[1];
    EXPECT_EQ(f.read(b, 1), 0);
    EXPECT_EQ(f.write(b, 1), 0);
    EXPECT_EQ(f.seek(0), 0);
    EXPECT_EQ(f.reopen(ReadExisting), 0);  // no path was ever stored
    EXPECT_EQ(f.close(), 1);
}

// An empty file has the end flag set right after opening, before any read, while a three-byte file
// starts with it cleared; size is the length found at open.
TEST_F(FileStreamTest, EmptyFileKeepsTheEndFlagNonEmptyClearsIt) {
    folder.write("empty", "");
    folder.write("full", "abc");
    FileStream empty;
    ASSERT_EQ(empty.openRead(folder.path("empty")), 1);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.isAtEnd(), 1u);
    FileStream full;
    ASSERT_EQ(full.openRead(folder.path("full")), 1);
    EXPECT_EQ(full.size(), 3u);
    EXPECT_EQ(full.isAtEnd(), 0u);
}

// With five bytes, reads of 3 and then 8 return 3 and 2; the flag stays clear after that short
// read and is set only by the third read, which returns 0.
TEST_F(FileStreamTest, OnlyAReadOfNothingSetsTheEndFlag) {
    folder.write("f", "abcde");
    FileStream f;
    ASSERT_EQ(f.openRead(folder.path("f")), 1);
    char buffer[8];
    EXPECT_EQ(f.read(buffer, 3), 3);
    EXPECT_EQ(f.read(buffer, 8), 2);  // short, but not nothing
    EXPECT_EQ(f.isAtEnd(), 0u);
    EXPECT_EQ(f.read(buffer, 8), 0);
    EXPECT_EQ(f.isAtEnd(), 1u);
}

// seek accepts a position far beyond the three-byte file and tell reports it as given; a read
// there returns 0, and seeking back to 1 then reads 'b'.
TEST_F(FileStreamTest, SeekPastTheEndIsAccepted) {
    folder.write("f", "abc");
    FileStream f;
    ASSERT_EQ(f.openRead(folder.path("f")), 1);
    EXPECT_EQ(f.seek(1000), 1);
    EXPECT_EQ(f.tell(), 1000u);
    char b;
    EXPECT_EQ(f.read(&b, 1), 0);
    EXPECT_EQ(f.seek(1), 1);
    EXPECT_EQ(f.read(&b, 1), 1);
    EXPECT_EQ(b, 'b');
}

// Mode 5 is none of the named modes, so open fails and no handle is made, yet the path is stored
// and reopen with a valid mode opens it.
TEST_F(FileStreamTest, UnknownModeFailsButKeepsThePath) {
    folder.write("f", "abc");
    FileStream f;
    EXPECT_EQ(f.open(folder.path("f"), 5), 0);
    EXPECT_EQ(f.handle(), FileStream::kInvalidHandle);
    EXPECT_EQ(f.path(), folder.path("f"));
    EXPECT_EQ(f.reopen(ReadExisting), 1);  // the stored path is used
    char b = 0;
    EXPECT_EQ(f.read(&b, 1), 1);
    EXPECT_EQ(b, 'a');
}

// The fixture makes the scratch folder the base folder, so a bare name opens the file there while
// path() returns the name unchanged.
TEST_F(FileStreamTest, RelativePathsResolveAgainstTheBaseFolder) {
    folder.write("rel.bin", "xyz");
    FileStream f;
    ASSERT_EQ(f.openRead("rel.bin"), 1);
    EXPECT_EQ(f.path(), "rel.bin");  // kept as given
    EXPECT_EQ(f.size(), 3u);
}

// None of the three Existing modes creates a missing file; ReadWriteExisting overwrites bytes 2
// and 3 in place without truncating, CreateReadWrite empties an existing file, and WriteExisting
// refuses reads.
TEST_F(FileStreamTest, OpenModesCreateTruncateAndRequireExistence) {
    FileStream f;
    EXPECT_EQ(f.open(folder.path("missing"), ReadExisting), 0);
    EXPECT_EQ(f.open(folder.path("missing"), WriteExisting), 0);
    EXPECT_EQ(f.open(folder.path("missing"), ReadWriteExisting), 0);
    EXPECT_FALSE(pathExists(folder.path("missing")));

    folder.write("f", "0123456789");
    ASSERT_EQ(f.open(folder.path("f"), ReadWriteExisting), 1);
    EXPECT_EQ(f.size(), 10u);
    EXPECT_EQ(f.seek(2), 1);
    EXPECT_EQ(f.write("ab", 2), 2);
    EXPECT_EQ(f.seek(0), 1);
    char b[10];
    EXPECT_EQ(f.read(b, 10), 10);
    EXPECT_EQ(std::string(b, 10), "01ab456789");
    f.close();

    ASSERT_EQ(f.open(folder.path("f"), CreateReadWrite), 1);
    EXPECT_EQ(f.size(), 0u);  // replaced
    f.close();
    ASSERT_EQ(f.open(folder.path("f"), WriteExisting), 1);
    EXPECT_EQ(f.read(b, 1), 0);  // opened for writing only
}

// On the writer, size follows each write (10, then 13); on a read stream it stays the value taken
// at open.
TEST_F(FileStreamTest, SizeFollowsWritersExceptInReadMode) {
    FileStream writer;
    ASSERT_EQ(writer.open(folder.path("f"), CreateWrite), 1);
    EXPECT_EQ(writer.write("0123456789", 10), 10);
    EXPECT_EQ(writer.size(), 10u);
    EXPECT_EQ(writer.write("abc", 3), 3);
    EXPECT_EQ(writer.size(), 13u);
    writer.close();

    FileStream reader;
    ASSERT_EQ(reader.openRead(folder.path("f")), 1);
    EXPECT_EQ(reader.size(), 13u);
    // Files are shared for reading only, so where the system enforces that, nobody can
    // grow the file under the reader and the kept size cannot go stale.
    FileStream grower;
    // Where the system keeps writers out while the reader holds the file, this open fails and the
    // rest of the test is skipped.
    if (!grower.open(folder.path("f"), WriteExisting)) GTEST_SKIP() << "the open reader keeps writers out";
    grower.seek(13);
    EXPECT_EQ(grower.write("xyz", 3), 3);
    EXPECT_EQ(reader.size(), 13u);  // the size found at open
}

TEST_F(FileStreamTest, WriteOfSeveralMegabytesLandsWholeAndInOrder) {
    // Large writes reach the system in pieces; every piece must land, at its place.
    std::string content((3u << 20) + 5, '\0');
    // The buffer is 3 << 20 plus 5, that is 3,145,733 bytes; adding the megabyte number (i >> 20)
    // to i * 31 makes the same offset in different megabytes hold different bytes, so a piece
    // written at the wrong place shows up.
    for (size_t i = 0; i < content.size(); ++i) content[i] = char(i * 31 + (i >> 20));
    FileStream writer;
    ASSERT_EQ(writer.open(folder.path("f"), CreateWrite), 1);
    // The length goes in as uint32_t and the count comes back as int32_t; both hold 3,145,733.
    EXPECT_EQ(writer.write(content.data(), uint32_t(content.size())), int32_t(content.size()));
    writer.close();
    FileStream reader;
    // loadWhole reads the file into a buffer the stream owns, whose length is size().
    ASSERT_EQ(reader.loadWhole(folder.path("f")), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.loadedBuffer()), size_t(reader.size())), content);
}

// Opening a second file on the same stream closes the WriteExisting handle first, so the read gets
// '2' from second.
TEST_F(FileStreamTest, OpenOverAnOpenHandleClosesItFirst) {
    folder.write("first", "1");
    folder.write("second", "2");
    FileStream f;
    ASSERT_EQ(f.open(folder.path("first"), WriteExisting), 1);
    ASSERT_EQ(f.openRead(folder.path("second")), 1);
    char b = 0;
    EXPECT_EQ(f.read(&b, 1), 1);
    EXPECT_EQ(b, '2');
    // Files are shared for reading only: a second writer gets in only if the first
    // handle was really closed.
    FileStream other;
    EXPECT_EQ(other.open(folder.path("first"), WriteExisting), 1);
}

// After loading 100000 bytes the handle stays open and the position is at the end; release frees
// the buffer, closes the handle and sets size back to 0.
TEST_F(FileStreamTest, LoadWholeReadsEverythingAndStaysOpen) {
    std::string content(100000, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = char(i * 7);
    folder.write("f", content);
    FileStream f;
    ASSERT_EQ(f.loadWhole(folder.path("f")), 1);
    ASSERT_NE(f.loadedBuffer(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.loadedBuffer()), content.size()), content);
    EXPECT_NE(f.handle(), FileStream::kInvalidHandle);
    EXPECT_EQ(f.tell(), content.size());
    f.release();
    EXPECT_EQ(f.loadedBuffer(), nullptr);
    EXPECT_EQ(f.handle(), FileStream::kInvalidHandle);
    EXPECT_EQ(f.size(), 0u);
}

// A missing file fails and leaves no buffer; an empty file succeeds with nothing read.
TEST_F(FileStreamTest, LoadWholeOfAMissingFileFails) {
    FileStream f;
    EXPECT_EQ(f.loadWhole(folder.path("missing")), 0);
    EXPECT_EQ(f.loadedBuffer(), nullptr);
    folder.write("empty", "");
    EXPECT_EQ(f.loadWhole(folder.path("empty")), 1);  // nothing to read is still the whole file
}

// Both openRead and loadWhole refuse a folder.
TEST_F(FileStreamTest, FoldersDoNotOpenAsFiles) {
    ASSERT_NE(createFolder(folder.path("sub")), 0);
    FileStream f;
    EXPECT_EQ(f.openRead(folder.path("sub")), 0);
    EXPECT_EQ(f.loadWhole(folder.path("sub")), 0);
}

// writeString then readString gives back the same bytes; the second readString meets the stored
// length 0x7FFFFFFF with only one byte after it and returns an empty string.
TEST_F(FileStreamTest, StringsRoundTripThroughAFile) {
    FileStream f;
    ASSERT_EQ(f.open(folder.path("s"), CreateReadWrite), 1);
    f.writeString("\xE3\x81\x82\xE3\x81\x84");
    f.writeU32(0x7FFFFFFF);  // a length that announces far more than follows
    f.writeU8('x');
    ASSERT_EQ(f.seek(0), 1);
    EXPECT_EQ(f.readString(), "\xE3\x81\x82\xE3\x81\x84");
    EXPECT_EQ(f.readString(), "");
}

// The write time is set while the stream is open; the listing made after the stream's scope ends
// must show that value, and a stream that was never opened refuses with 0.
TEST_F(FileStreamTest, LastWriteTimeIsSetFromAFileTime) {
    // 2001-02-03 04:05:06.5 UTC as a FILETIME.
    const uint64_t fileTime = 126256467065000000ull;
    {
        FileStream f;
        ASSERT_EQ(f.open(folder.path("timed.zrd"), CreateWrite), 1);
        f.write("x", 1);
        EXPECT_EQ(f.setLastWriteTime(fileTime), 1);
    }
    std::vector<FileEntry> entries;
    // listFiles returns the number of entries it appended, here exactly the one file.
    ASSERT_EQ(listFiles(folder.path(), "timed.zrd", entries), 1u);
    EXPECT_EQ(entries[0].lastWriteTime, fileTime);
    FileStream closed;
    EXPECT_EQ(closed.setLastWriteTime(fileTime), 0);
}

// The bulk-copy buffers start on a page boundary (the run-time's aligned allocation
// differs per platform), whatever the size asked for.
TEST_F(FileStreamTest, CreateNewMakesOnlyNewFilesAndSaysWhyNot) {
    // createNew makes a file that did not exist and writes to it; on an existing file or folder it
    // returns 0 and lastError is an already-exists error, and the existing file keeps its four
    // bytes.
    folder.write("taken", "keep");
    ASSERT_EQ(createFolder(folder.path("folder")), 1);
    FileStream made;
    ASSERT_EQ(made.createNew(folder.path("new")), 1);
    EXPECT_EQ(made.write("ab", 2), 2);
    EXPECT_EQ(made.size(), 2u);
    for (const char* name : {"taken", "folder"}) {
        FileStream refused;
        EXPECT_EQ(refused.createNew(folder.path(name)), 0) << name;
        EXPECT_TRUE(isAlreadyExists(refused.lastError())) << name << ": " << systemErrorText(refused.lastError());
    }
    FileStream kept;
    ASSERT_EQ(kept.loadWhole(folder.path("taken")), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept.loadedBuffer()), 4), "keep");
}

// A failed open keeps a nonzero system error whose text is not empty and differs from the
// disk-full text.
TEST_F(FileStreamTest, AFailedOpenKeepsTheSystemsReason) {
    FileStream missing;
    EXPECT_EQ(missing.open(folder.path("no such file"), ReadExisting), 0);
    EXPECT_NE(missing.lastError(), 0u);
    EXPECT_NE(systemErrorText(missing.lastError()), systemErrorText(diskFullError()));
    EXPECT_FALSE(systemErrorText(missing.lastError()).empty());
}

// entryKind tells file, folder and missing apart; fileIdentity is empty for a missing path and
// differs between two files of equal content; driveRoom of the scratch folder reports a nonzero
// largest-file limit.
TEST_F(FileStreamTest, EntryKindsAndIdentitiesTellFilesApart) {
    folder.write("a", "1");
    folder.write("b", "1");
    EXPECT_EQ(entryKind(folder.path("a")), EntryKind::File);
    EXPECT_EQ(entryKind(folder.path()), EntryKind::Folder);
    EXPECT_EQ(entryKind(folder.path("none")), EntryKind::Missing);
    ASSERT_TRUE(fileIdentity(folder.path("a")));
    EXPECT_NE(fileIdentity(folder.path("a")), fileIdentity(folder.path("b")));
    EXPECT_FALSE(fileIdentity(folder.path("none")));
    const std::optional<DriveRoom> room = driveRoom(folder.path());
    ASSERT_TRUE(room);
    EXPECT_GT(room->largestFile, 0u);
}

// checkRoom gives nothing when the size fits, here exactly 0xFFFFFFFF against that same largest
// file; 4,831,838,208 bytes exceed it despite ten billion free and give file-too-large, while
// needing 2 with 1 free gives disk-full, with figures in thousands groups and "byte" singular for
// 1.
TEST(RoomCheck, FreeSpaceAndTheLargestFileAreBothLimits) {
    const DriveRoom fat{10'000'000'000ull, 0xFFFFFFFFu, "FAT32"};
    EXPECT_FALSE(checkRoom(fat, 0xFFFFFFFFu));
    const auto tooLarge = checkRoom(fat, 4'831'838'208ull);
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(tooLarge->error, fileTooLargeError());
    EXPECT_EQ(tooLarge->figures,
              "needs a file of 4,831,838,208 bytes; the largest file on this FAT32 drive is 4,294,967,295 bytes");
    const auto full = checkRoom(DriveRoom{1, UINT64_MAX, ""}, 2);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->error, diskFullError());
    EXPECT_EQ(full->figures, "needs 2 bytes; this drive has 1 byte free");
}

// Sizes just under, just over and well above 4096 all give an address that is a multiple of 4096.
TEST(CopyBuffer, StartsOnAPageBoundaryAtAnySize) {
    for (size_t size : {size_t(1), size_t(4095), size_t(4097), size_t(4 << 20) + 16}) {
        const CopyBuffer buffer = allocateCopyBuffer(size);
        ASSERT_TRUE(buffer) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.get()) % 4096, 0u) << size;
        buffer[size - 1] = 1;  // the whole size is usable (the sanitizers would see otherwise)
    }
}

} // namespace
} // namespace zrk
