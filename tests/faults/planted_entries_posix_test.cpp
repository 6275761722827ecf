// Entries planted where the combine writes: at the name of its part file and at the
// target's. Nothing outside the folder changes, nothing blocks, and the target ends
// as a plain file with the original's bytes or the combine fails with nothing left.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>

#include "archive/archive_status.h"
#include "archive/archive_writer.h"
#include "archive/split_archive.h"
#include "archive_test_support.h"
#include "stream/posix_path.h"

namespace zrk::testing {
namespace {

namespace fs = std::filesystem;

// The entries planted: a symbolic link to a file in another folder, one to a file beside the
// target, a hard link to the outside file, a named pipe, a folder, and a symbolic link to
// /dev/null.
enum class Plant { LinkOutside, LinkInside, HardLinkOutside, Fifo, Folder, DeviceLink };

// The filesystem calls throw on failure; the ASSERT_EQ returns from plant only, so a failed mkfifo
// marks the test failed while the case runs on.
void plant(Plant kind, const fs::path& at, const fs::path& outside, const fs::path& inside) {
    switch (kind) {
    case Plant::LinkOutside:
        return fs::create_symlink(outside, at);
    case Plant::LinkInside:
        return fs::create_symlink(inside, at);
    case Plant::HardLinkOutside:
        return fs::create_hard_link(outside, at);
    case Plant::Fifo:
        ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
        return;
    case Plant::Folder:
        fs::create_directory(at);
        return;
    case Plant::DeviceLink:
        return fs::create_symlink("/dev/null", at);
    }
}

// Plants the entry at the name of the first part file the combine tries.
struct PlantingFileSystem : FileSystem {
    Plant kind{};
    fs::path outside, inside;
    // Empty until the first createNew; a test that sets it beforehand turns planting off for the
    // part files.
    std::string planted;
    // Plants on the first call only, then hands the same path to the base createNew, so that
    // creation meets the planted entry.
    std::unique_ptr<FileStream> createNew(const std::string& path) override {
        if (planted.empty()) {
            planted = path;
            plant(kind, posix_path::toHost(path), outside, inside);
        }
        return FileSystem::createNew(path);
    }
};

// Direct entries only, not recursive; a link is listed under its own name, not followed.
std::set<std::string> namesIn(const ScratchFolder& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.host(""))) names.insert(entry.path().filename().string());
    return names;
}

TEST(PlantedEntries, NeitherAtThePartNameNorAtTheTargetAreTheyWrittenThrough) {
    const std::vector<unsigned char> original = patternBytes(700, 9);
    const std::vector<unsigned char> theirs = {'t', 'h', 'e', 'i', 'r', 's'};
    struct Case {
        Plant kind;
        bool atTarget;
        // Whether the combine is expected to succeed. At the part file's name every kind is lived
        // through; at the target only the hard link is, and the others must fail with one
        // ARCERR_CREATE.
        bool rebuilds;
    } cases[] = {
        {Plant::LinkOutside, false, true}, {Plant::LinkInside, false, true}, {Plant::HardLinkOutside, false, true},
        {Plant::Fifo, false, true},        {Plant::Folder, false, true},     {Plant::DeviceLink, false, true},
        {Plant::LinkOutside, true, false}, {Plant::LinkInside, true, false}, {Plant::HardLinkOutside, true, true},
        {Plant::Fifo, true, false},        {Plant::Folder, true, false},     {Plant::DeviceLink, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << int(c.kind)
                                          << (c.atTarget ? " at the target" : " at the part file's name"));
        // Separate folders keep the link targets apart from the target folder, so writing through
        // any link would show as changed bytes.
        ScratchFolder source, out, elsewhere, target;
        ArchiveWriterOptions options = writerOptions(source, out, "data.bin", original);
        options.volumeCount = 2;
        ArchiveWriter writer(options);
        ASSERT_EQ(writer.write(), 1) << writer.error();
        elsewhere.write("outside.bin", theirs);
        target.write("inside.bin", theirs);

        PlantingFileSystem files;
        files.kind = c.kind;
        files.outside = elsewhere.host("outside.bin");
        files.inside = target.host("inside.bin");
        // Planted before the combine, and `planted` set so createNew plants nothing more.
        if (c.atTarget) {
            files.planted = target.path("data.bin");
            plant(c.kind, target.host("data.bin"), files.outside, files.inside);
        }
        const std::set<std::string> before = namesIn(target);
        SplitArchive a(files);
        StatusLog log;
        log.attach(a);
        ASSERT_EQ(a.open(writer.executablePath(), Key()), SplitArchive::OpenResult::Opened);
        a.setTargetPath(target.path("data.bin"));
        const int result = a.combine();

        EXPECT_EQ(elsewhere.read("outside.bin"), theirs);
        EXPECT_EQ(target.read("inside.bin"), theirs);
        EXPECT_EQ(result, c.rebuilds ? 1 : 0);
        if (c.rebuilds) {
            // symlink_status, not status: a link left at data.bin must not pass as a regular file.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target.host("data.bin"))));
            EXPECT_EQ(target.read("data.bin"), original);
        } else {
            EXPECT_EQ(log.count(ARCERR_CREATE), 1u);
            EXPECT_EQ(namesIn(target), before);
        }
        // What was planted at the part file's name stays as it was planted.
        if (!c.atTarget) {
            // The part path uses backslash separators; rfind gives npos when there is none, and
            // npos + 1 wraps to 0, so the whole string is kept.
            const std::string name = files.planted.substr(files.planted.rfind('\\') + 1);
            EXPECT_TRUE(fs::exists(fs::symlink_status(target.host(name))));
            // The planted entry still sits beside data.bin, so the combine finished under another
            // part name.
            EXPECT_EQ(namesIn(target), (std::set<std::string>{"data.bin", "inside.bin", name}));
        }
    }
}

} // namespace
} // namespace zrk::testing
