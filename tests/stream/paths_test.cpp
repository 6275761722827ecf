// Path resolution, joining and splitting, folder creation and file listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "stream/file_stream.h"
#include "stream/paths.h"
#include "test_folder.h"

namespace zrk {
namespace {

// Sets a drive path as the base folder for each test and clears it afterwards, so later tests
// start with an empty base folder.
class BaseFolderTest : public ::testing::Test {
protected:
    void SetUp() override { setBaseFolder("C:\\tools"); }
    void TearDown() override { setBaseFolder(""); }
};

// makeAbsolute joins a plain name to the base, gives a path that starts with one backslash the
// base's drive, and returns unchanged any path holding a colon or starting with two backslashes;
// an empty path yields the base itself.
TEST_F(BaseFolderTest, ResolverExamples) {
    EXPECT_EQ(makeAbsolute("a.bin"), "C:\\tools\\a.bin");
    EXPECT_EQ(makeAbsolute("\\x\\a.bin"), "C:\\x\\a.bin");
    EXPECT_EQ(makeAbsolute("D:a.bin"), "D:a.bin");
    EXPECT_EQ(makeAbsolute("\\\\server\\share\\a.bin"), "\\\\server\\share\\a.bin");
    EXPECT_EQ(makeAbsolute("x\\y:z"), "x\\y:z");  // a colon anywhere counts
    EXPECT_EQ(makeAbsolute(""), "C:\\tools");
}

// When the base has no drive, a rooted path stays as given; with an empty base, a relative name
// comes back unchanged.
TEST_F(BaseFolderTest, RootedPathWithoutADriveInTheBase) {
    setBaseFolder("\\home\\user");
    EXPECT_EQ(makeAbsolute("\\x\\a.bin"), "\\x\\a.bin");
    EXPECT_EQ(makeAbsolute("a.bin"), "\\home\\user\\a.bin");
    setBaseFolder("");
    EXPECT_EQ(makeAbsolute("a.bin"), "a.bin");
}

// A backslash is put between the parts only when the first is nonempty and ends in neither a
// backslash nor a colon; an empty second part leaves the first as it is.
TEST(PathText, JoinPath) {
    EXPECT_EQ(joinPath("C:\\", "a"), "C:\\a");
    EXPECT_EQ(joinPath("C:", "a"), "C:a");
    EXPECT_EQ(joinPath("", "a"), "a");
    EXPECT_EQ(joinPath("C:\\x", ""), "C:\\x");
    EXPECT_EQ(joinPath("C:\\x", "y\\z"), "C:\\x\\y\\z");
}

// The path is cut at its last backslash, which is kept only right after the drive colon; a bare
// name gives an empty string, and in a two-backslash path the share is cut off like any name.
TEST(PathText, ParentFolder) {
    EXPECT_EQ(parentFolder("C:\\x\\y.bin"), "C:\\x");
    EXPECT_EQ(parentFolder("C:\\y.bin"), "C:\\");
    EXPECT_EQ(parentFolder("y.bin"), "");
    EXPECT_EQ(parentFolder("\\\\server\\share"), "\\\\server");
    // A multi-byte name: bytes of a UTF-8 character are never a backslash.
    EXPECT_EQ(parentFolder("C:\\\xE8\xA1\xA8\\\xE3\x83\x95.txt"), "C:\\\xE8\xA1\xA8");
}

// modulePath names the running test executable; moduleFolder is that path up to, but not
// including, its last backslash, and initBaseFolder makes it the base folder.
TEST(PathText, ModuleFolderIsThePathWithoutTheFileName) {
    const std::string path = modulePath();
    const std::string folder = moduleFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(path.find("stream_tests"), std::string::npos) << path;
    EXPECT_EQ(path.substr(0, folder.size() + 1), folder + "\\");
    EXPECT_EQ(path.find('\\', folder.size() + 1), std::string::npos);
    initBaseFolder();
    EXPECT_EQ(baseFolder(), folder);
    setBaseFolder("");
}

using FolderTest = testing::ScratchFolderTest;

// Every missing level is made, an existing folder still gives nonzero, and a relative path is
// resolved against the base folder, which the fixture sets to the scratch folder.
TEST_F(FolderTest, CreateFolderMakesEveryMissingParent) {
    const std::string deep = folder.path("a\\b\\c");
    EXPECT_EQ(pathExists(folder.path("a")), 0);
    EXPECT_NE(createFolder(deep), 0);
    EXPECT_EQ(pathExists(folder.path("a\\b")), 1);
    EXPECT_NE(getAttributes(deep) & kAttributeFolder, 0u);
    EXPECT_NE(createFolder(deep), 0);  // already there
    EXPECT_NE(createFolder("rel\\x"), 0);  // relative to the base folder
    EXPECT_EQ(pathExists(folder.path("rel\\x")), 1);
}

// A file in the way makes createFolder fail both on the file and below it, and the file stays a
// file.
TEST_F(FolderTest, CreateFolderOnAFileChangesNothing) {
    folder.write("file", "data");
    EXPECT_EQ(createFolder(folder.path("file")), 0);
    EXPECT_EQ(getAttributes(folder.path("file")) & kAttributeFolder, 0u);
    EXPECT_EQ(createFolder(folder.path("file\\sub")), 0);
    EXPECT_EQ(pathExists(folder.path("file\\sub")), 0);
}

// Files and folders are both found, a relative name through the base folder and a folder also with
// a trailing backslash; a missing path has no attributes.
TEST_F(FolderTest, PathExistsForFilesAndFolders) {
    folder.write("f.bin", "");
    ASSERT_NE(createFolder(folder.path("sub")), 0);
    EXPECT_EQ(pathExists(folder.path("f.bin")), 1);
    EXPECT_EQ(pathExists("f.bin"), 1);
    EXPECT_EQ(pathExists(folder.path("sub")), 1);
    EXPECT_EQ(pathExists(folder.path("sub\\")), 1);  // the folder's own entry is always found
    EXPECT_EQ(pathExists(folder.path("nothing")), 0);
    EXPECT_EQ(getAttributes(folder.path("nothing")), kNoAttributes);
}

// Setting read-only and then normal shows each time through getAttributes; on a missing file
// setAttributes returns 0.
TEST_F(FolderTest, ReadOnlyAttributeRoundTrips) {
    folder.write("f", "x");
    const uint32_t before = getAttributes(folder.path("f"));
    ASSERT_NE(before, kNoAttributes);
    EXPECT_EQ(before & kAttributeReadOnly, 0u);
    EXPECT_NE(setAttributes(folder.path("f"), kAttributeReadOnly), 0);
    EXPECT_NE(getAttributes(folder.path("f")) & kAttributeReadOnly, 0u);
    EXPECT_NE(setAttributes(folder.path("f"), kAttributeNormal), 0);
    EXPECT_EQ(getAttributes(folder.path("f")) & kAttributeReadOnly, 0u);
    EXPECT_EQ(setAttributes(folder.path("missing"), kAttributeNormal), 0);
}

// The pattern also matches the folder y.zrd, yet only the file is counted and appended after the
// entry already in the vector.
TEST_F(FolderTest, ListFilesPassesOverFolders) {
    folder.write("x.zrd", "12345");
    folder.write("other.bin", "");
    ASSERT_NE(createFolder(folder.path("y.zrd")), 0);
    std::vector<FileEntry> entries;
    entries.push_back(FileEntry{});  // appended to, not replaced
    EXPECT_EQ(listFiles(folder.path(), "*.zrd", entries), 1u);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].name, "x.zrd");
    EXPECT_EQ(entries[1].size, 5u);
    EXPECT_EQ(entries[1].attributes & kAttributeFolder, 0u);
}

// Matching ignores case but needs the extension exactly, so c.xzrd and d.zr are left out; "*.*"
// matches all four.
TEST_F(FolderTest, ListFilesMatchesNamesWithoutRegardToCase) {
    folder.write("A.ZRD", "");
    folder.write("b.Zrd", "");
    folder.write("c.xzrd", "");
    folder.write("d.zr", "");
    std::vector<FileEntry> entries;
    EXPECT_EQ(listFiles(folder.path(), "*.zrd", entries), 2u);
    std::vector<std::string> names;
    for (const FileEntry& e : entries) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A.ZRD", "b.Zrd"}));
    entries.clear();
    EXPECT_EQ(listFiles(folder.path(), "*.*", entries), 4u);
}

// A missing folder and a folder without matches both give 0 and append nothing.
TEST_F(FolderTest, ListFilesOfAMissingFolderFindsNothing) {
    std::vector<FileEntry> entries;
    EXPECT_EQ(listFiles(folder.path("missing"), "*.zrd", entries), 0u);
    EXPECT_EQ(listFiles(folder.path(), "*.zrd", entries), 0u);
    EXPECT_TRUE(entries.empty());
}

// Gives the whole file as text, or "<missing>" when it cannot be loaded.
std::string contentsOf(const std::string& path) {
    FileStream f;
    if (!f.loadWhole(path)) return "<missing>";
    return std::string(reinterpret_cast<const char*>(f.loadedBuffer()), size_t(f.size()));
}

// The source is moved over the existing target and no longer exists afterwards.
TEST_F(FolderTest, ReplaceFileMovesOverAnExistingTarget) {
    folder.write("new.part", "fresh");
    folder.write("target.bin", "old contents");
    ASSERT_EQ(replaceFile("new.part", "target.bin"), 1);  // relative: resolved against the base folder
    EXPECT_EQ(contentsOf(folder.path("target.bin")), "fresh");
    EXPECT_EQ(pathExists(folder.path("new.part")), 0);
}

// With a missing source the call fails and the target keeps its contents.
TEST_F(FolderTest, ReplaceFileThatFailsLeavesTheTargetAlone) {
    folder.write("target.bin", "old contents");
    EXPECT_EQ(replaceFile(folder.path("missing.part"), folder.path("target.bin")), 0);
    EXPECT_EQ(contentsOf(folder.path("target.bin")), "old contents");
}

} // namespace
} // namespace zrk
