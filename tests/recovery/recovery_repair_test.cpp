// Recovery files end to end: made by the split, read back by the scan, and the repair
// of missing, damaged, cut and grown volume files, plain and encrypted; hostile
// recovery files never give wrong bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <thread>

#include "archive/archive_writer.h"
#include "archive/split_archive.h"
#include "archive_test_support.h"
#include "chunk/chunk_header.h"
#include "crypto/crc32.h"
#include "recovery/recovery_identity.h"
#include "recovery/recovery_repair.h"
#include "recovery/recovery_scan.h"
#include "recovery/recovery_writer.h"
#include "stream/byte_order.h"
#include "stream/file_stream.h"
#include "text/text_format.h"

namespace zrk::testing {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::vector<unsigned char>>;

Files contents(const ScratchFolder& folder) {
    Files files;
    for (const auto& entry : fs::directory_iterator(folder.host("")))
        files[entry.path().filename().string()] = folder.read(entry.path().filename().string());
    return files;
}

// An archive of `volumes` volumes of about `each` bytes (200 kB: four 64 KiB slices)
// and `recovery` recovery files; the files as made.
Files makeSet(const ScratchFolder& source, const ScratchFolder& out, uint32_t volumes, uint32_t recovery,
              const std::string& password = "", uint32_t seed = 1, uint32_t each = 200000) {
    ArchiveWriterOptions options =
        writerOptions(source, out, "data.bin", patternBytes(size_t(each) * volumes, seed));
    options.volumeCount = volumes;
    options.recoveryCount = recovery;
    options.password = password;
    options.bufferSize = 65536;
    ArchiveWriter writer(options);
    EXPECT_EQ(writer.write(), 1) << writer.error();
    return contents(out);
}

std::string volumeName(uint32_t v) { return formatText("archive.%03u.zrd", unsigned(v + 1)); }
std::string recoveryName(uint32_t r) { return formatText("archive.%03u.zrr", unsigned(r + 1)); }

RecoveryScan scan(const ScratchFolder& out) {
    return scanRecovery(systemFileSystem(), out.path("archive.exe"), {});
}

void flip(const ScratchFolder& out, const std::string& name, uint64_t at) {
    std::vector<unsigned char> bytes = out.read(name);
    bytes.at(at) ^= 0x40;
    out.write(name, bytes);
}

TEST(Recovery, RepairsWhatEachStripeHasRecoveryFor) {
    enum Kind { Delete, Flip, Cut, Grow, FlipRecovery };
    struct Damage {
        Kind kind;
        uint32_t file;
        uint64_t at = 0;
    };
    const struct {
        const char* what;
        std::string password;
        uint32_t volumes, recovery;
        std::vector<Damage> damage;
        bool repairable;
        uint32_t mostRepairable;
    } cases[] = {
        {"one volume gone, another damaged twice",
         "",
         4,
         2,
         {{Delete, 1}, {Flip, 2, 1000}, {Flip, 2, 150000}},
         true,
         0},
        {"the same encrypted", "pw", 4, 2, {{Delete, 1}, {Flip, 2, 1000}, {Flip, 2, 150000}}, true, 0},
        {"three volumes gone, two recovery files",
         "",
         4,
         2,
         {{Delete, 0}, {Delete, 1}, {Delete, 3}},
         false,
         2},
        {"the single volume gone", "pw", 1, 1, {{Delete, 0}}, true, 0},
        {"every volume damaged, each in its own stripe",
         "",
         4,
         1,
         {{Flip, 0, 10}, {Flip, 1, 70000}, {Flip, 2, 140000}, {Flip, 3, 199000}},
         true,
         0},
        {"two volumes damaged in one stripe, one recovery file",
         "",
         4,
         1,
         {{Flip, 0, 10}, {Flip, 1, 20}},
         false,
         1},
        {"cut short and grown", "", 3, 2, {{Cut, 1, 100000}, {Grow, 2}}, true, 0},
        {"a damaged recovery slice is passed over",
         "",
         3,
         2,
         {{Delete, 1}, {FlipRecovery, 0, 5000}},
         true,
         0},
        {"a damaged recovery slice is all there was",
         "",
         3,
         1,
         {{Delete, 1}, {FlipRecovery, 0, 5000}},
         false,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder source, out;
        const Files made = makeSet(source, out, c.volumes, c.recovery, c.password);
        for (const Damage& d : c.damage) {
            const std::string name = d.kind == FlipRecovery ? recoveryName(d.file) : volumeName(d.file);
            std::vector<unsigned char> bytes = out.read(name);
            if (d.kind == Delete) fs::remove(out.host(name));
            if (d.kind == Flip) flip(out, name, d.at);
            if (d.kind == FlipRecovery) flip(out, name, bytes.size() - 70000 + d.at);  // in its third slice
            if (d.kind == Cut) bytes.resize(d.at), out.write(name, bytes);
            if (d.kind == Grow) bytes.push_back(0), out.write(name, bytes);
        }
        const RecoveryScan found = scan(out);
        ASSERT_TRUE(found.table);
        EXPECT_EQ(found.repairable(), c.repairable);
        if (!c.repairable) {
            EXPECT_EQ(found.mostRepairable, c.mostRepairable);
            continue;
        }
        const RepairResult result =
            repairVolumes(systemFileSystem(), found, out.path("archive.exe"), out.path(), {});
        EXPECT_EQ(result.error, "");
        for (uint32_t v = 0; v < c.volumes; ++v)
            EXPECT_EQ(out.read(volumeName(v)), made.at(volumeName(v))) << v;
        EXPECT_EQ(scan(out).volumesToRebuild(), 0u);
    }
}

// Makes the `count` recovery files of the set in `out` again, from its volume files
// as they are now.
void remakeRecovery(const ScratchFolder& out, uint32_t volumes, uint32_t count) {
    std::vector<std::string> paths, names;
    for (uint32_t v = 0; v < volumes; ++v)
        paths.push_back(out.path(volumeName(v))), names.push_back(volumeName(v));
    std::vector<RecoveryOutput> outputs;
    for (uint32_t r = 0; r < count; ++r)
        outputs.push_back(
            {recoveryName(r), systemFileSystem().open(out.path(recoveryName(r)), CreateReadWrite)});
    FileStream program;
    ASSERT_TRUE(program.open(out.path("archive.exe"), ReadExisting));
    const std::optional<RecordDigest> key = programInfoDigest(program);
    ASSERT_TRUE(key);
    ASSERT_EQ(writeRecoveryFiles(systemFileSystem(), paths, {}, names, *key, outputs, {}), "");
}

// More than 256 files are coded on 16-bit words. The writer makes volumes of even
// length; one of odd length (grown here) is coded as if a zero byte followed it. What
// is lost rebuilds byte for byte, for a combine and in place.
TEST(Recovery, ASetOfMoreThan256FilesRebuilds) {
    ScratchFolder source, out, elsewhere;
    makeSet(source, out, 300, 3, "", 5, 1000);
    std::vector<unsigned char> grown = out.read(volumeName(40));
    grown.push_back(0x5A);
    out.write(volumeName(40), grown);
    remakeRecovery(out, 300, 3);
    const Files made = contents(out);
    const RecoveryScan sound = scan(out);
    ASSERT_TRUE(sound.table);
    ASSERT_TRUE(sound.table->wordCoded());
    ASSERT_EQ(sound.table->largestVolume(), grown.size());
    EXPECT_EQ(sound.table->codedLength(), grown.size() + 1);
    EXPECT_EQ(sound.volumesToRebuild(), 0u);
    ASSERT_EQ(sound.sources.size(), 3u);
    for (const RecoveryScan::Source& source : sound.sources)
        EXPECT_EQ(source.damagedCount(), 0u) << source.index;
    fs::remove(out.host(volumeName(40)));
    fs::remove(out.host(volumeName(7)));
    flip(out, volumeName(299), 500);
    const Files damaged = contents(out);

    const RecoveryScan found = scan(out);
    ASSERT_TRUE(found.repairable());
    ASSERT_EQ(found.volumesToRebuild(), 3u);
    const RepairResult combine =
        rebuildForCombine(systemFileSystem(), found, out.path("archive.exe"), elsewhere.path(), {});
    EXPECT_EQ(combine.error, "");
    ASSERT_EQ(combine.rebuilt.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(elsewhere.read(combine.rebuilt[i].substr(combine.rebuilt[i].find_last_of('\\') + 1)),
                  made.at(volumeName(combine.rebuiltIndices[i])))
            << combine.rebuiltIndices[i];
    EXPECT_EQ(contents(out), damaged);

    EXPECT_EQ(repairVolumes(systemFileSystem(), found, out.path("archive.exe"), out.path(), {}).error, "");
    EXPECT_EQ(contents(out), made);
}

// The rebuild runs on two threads, but progress comes on the caller's thread only and
// adds up to the largest volume; an exception from it stops both threads and leaves
// the folder as it was.
TEST(Recovery, ProgressComesOnTheCallersThreadAndMayStopTheRebuild) {
    ScratchFolder source, out;
    const Files made = makeSet(source, out, 4, 2);
    fs::remove(out.host(volumeName(1)));
    const Files damaged = contents(out);
    const RecoveryScan found = scan(out);
    ASSERT_TRUE(found.repairable());
    ASSERT_GE(found.table->sliceCount(), 2u);
    struct Stop {};
    const std::thread::id caller = std::this_thread::get_id();
    for (const int stopAt : {2, 0}) {
        uint64_t ticked = 0;
        int calls = 0;
        auto tick = [&](uint64_t bytes) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            ticked += bytes;
            if (++calls == stopAt) throw Stop();
        };
        if (stopAt != 0) {
            EXPECT_THROW(repairVolumes(systemFileSystem(), found, out.path("archive.exe"), out.path(), tick), Stop);
            EXPECT_EQ(contents(out), damaged);
            continue;
        }
        EXPECT_EQ(repairVolumes(systemFileSystem(), found, out.path("archive.exe"), out.path(), tick).error, "");
        EXPECT_EQ(ticked, found.table->largestVolume());
        EXPECT_EQ(contents(out), made);
    }
}

TEST(Recovery, RebuiltFilesGoToAnotherFolderAndTheDamagedOnesStay) {
    ScratchFolder source, out, elsewhere;
    const Files made = makeSet(source, out, 3, 1);
    flip(out, volumeName(2), 5);
    const Files damaged = contents(out);
    const RepairResult result =
        repairVolumes(systemFileSystem(), scan(out), out.path("archive.exe"), elsewhere.path(), {});
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(contents(out), damaged);
    EXPECT_EQ(contents(elsewhere), (Files{{volumeName(2), made.at(volumeName(2))}}));
}

// Renamed, a recovery file is still found; under a volume's name no reader of volumes
// takes it for one (with one volume its slices would otherwise copy that volume).
TEST(Recovery, FoundByContentAndNeverTakenForAVolume) {
    ScratchFolder source, out;
    makeSet(source, out, 1, 1, "", 3);
    fs::rename(out.host(recoveryName(0)), out.host("renamed.zrd"));
    SplitArchive archive;
    EXPECT_EQ(archive.open(out.path("renamed.zrd"), Key()), SplitArchive::OpenResult::NotAnArchive);
    ASSERT_EQ(archive.open(out.path("archive.exe"), Key()), SplitArchive::OpenResult::Opened);
    ArchiveHeader header;
    DateRecord date;
    ASSERT_EQ(archive.readArchiveHeader(header, date, out.path("archive.exe")), 1);
    const VolumeSet set = archive.listVolumes(header);
    ASSERT_EQ(set.found.size(), 1u);
    EXPECT_EQ(set.found.begin()->second.path, out.path(volumeName(0)));
    const RecoveryScan found = scan(out);
    ASSERT_EQ(found.sources.size(), 1u);
    EXPECT_EQ(found.sources[0].path, out.path("renamed.zrd"));
}

// A volume whose own records are damaged is known by its name; a file of that name
// with none of the volume's contents is someone else's, and repair leaves it alone.
TEST(Recovery, AFileOnlyNamedLikeAVolumeIsLeftAlone) {
    ScratchFolder source, out, other;
    makeSet(source, out, 3, 2);
    flip(out, volumeName(0), 40);  // in its "INFO" record
    makeSet(source, other, 3, 1, "", 4);
    out.write(volumeName(1), other.read(volumeName(1)));
    const RecoveryScan found = scan(out);
    ASSERT_TRUE(found.repairable());
    EXPECT_EQ(found.volumes[0].path, out.path(volumeName(0)));
    EXPECT_FALSE(found.volumes[1].present());
    ASSERT_EQ(found.notes.size(), 1u);
    EXPECT_NE(found.notes[0].find("left alone"), std::string::npos) << found.notes[0];
    const RepairResult result =
        repairVolumes(systemFileSystem(), found, out.path("archive.exe"), out.path(), {});
    EXPECT_NE(result.error.find("already exists and is not this volume"), std::string::npos) << result.error;
    EXPECT_EQ(out.read(volumeName(1)), other.read(volumeName(1)));
}

TEST(Recovery, AnotherArchivesRecoveryFileIsPassedOverWithANote) {
    ScratchFolder source, out, other;
    makeSet(source, out, 2, 1);
    makeSet(source, other, 2, 1, "", 2);
    fs::remove(out.host(recoveryName(0)));
    fs::copy_file(other.host(recoveryName(0)), out.host("theirs.zrr"));
    const RecoveryScan found = scan(out);
    EXPECT_FALSE(found.table);
    ASSERT_EQ(found.notes.size(), 1u);
    EXPECT_NE(found.notes[0].find("another archive"), std::string::npos) << found.notes[0];
}

// Changes the first slice CRC of the first volume in the table of recovery file
// `name`, and seals the table's CRCs again, as a forger would.
void lieInTable(const ScratchFolder& out, const std::string& name) {
    std::vector<unsigned char> bytes = out.read(name);
    // The container's header, then the table's header and data.
    ChunkHeader table = ChunkHeader::fromBytes(bytes.data() + 32);
    ASSERT_EQ(table.tag(), "RTBL");
    unsigned char* data = bytes.data() + 64;
    data[52 + 3 * 40] ^= 1;
    table.setDataCrc(Crc32().update(data, uint32_t(table.dataSize()), 0));
    table.sealHeaderCrc();
    std::copy(table.bytes(), table.bytes() + 32, bytes.begin() + 32);
    out.write(name, bytes);
}

// A recovery file that claims the archive but whose table lies about a volume's
// slice: what the recovery slices rebuild does not match it, so nothing is replaced.
TEST(Recovery, ALyingTableReplacesNothing) {
    ScratchFolder source, out;
    makeSet(source, out, 3, 1);
    lieInTable(out, recoveryName(0));
    const Files before = contents(out);

    const RecoveryScan found = scan(out);
    ASSERT_TRUE(found.repairable());
    ASSERT_EQ(found.volumesToRebuild(), 1u);
    const RepairResult result =
        repairVolumes(systemFileSystem(), found, out.path("archive.exe"), out.path(), {});
    EXPECT_NE(result.error.find("does not match the recovery table"), std::string::npos) << result.error;
    EXPECT_EQ(contents(out), before);
}

// Where recovery files disagree, the table most of them carry is used.
TEST(Recovery, ARecoveryFileThatDisagreesIsOutvoted) {
    ScratchFolder source, out;
    const Files made = makeSet(source, out, 3, 3);
    lieInTable(out, recoveryName(1));
    fs::remove(out.host(volumeName(2)));
    const RecoveryScan found = scan(out);
    ASSERT_EQ(found.sources.size(), 2u);
    ASSERT_EQ(found.notes.size(), 1u);
    EXPECT_NE(found.notes[0].find(recoveryName(1) + ": its table disagrees"), std::string::npos)
        << found.notes[0];
    EXPECT_EQ(repairVolumes(systemFileSystem(), found, out.path("archive.exe"), out.path(), {}).error, "");
    EXPECT_EQ(out.read(volumeName(2)), made.at(volumeName(2)));
}

// Stopped while it writes the recovery files, a split over an archive of the same
// names leaves that archive and its recovery files as they were.
TEST(Recovery, AnInterruptedSplitLeavesTheOldRecoveryFiles) {
    ScratchFolder source, out;
    const Files old = makeSet(source, out, 3, 2);
    ArchiveWriterOptions options = writerOptions(source, out, "data.bin", patternBytes(500000, 9));
    options.volumeCount = 3;
    options.recoveryCount = 2;
    int full = 0;
    options.progress = [&](uint64_t done, uint64_t total) {
        if (done == total && ++full == 2) throw std::runtime_error("stop");
    };
    ArchiveWriter writer(options);
    EXPECT_THROW(writer.write(), std::runtime_error);
    EXPECT_EQ(full, 2);
    EXPECT_EQ(contents(out), old);
}

} // namespace
} // namespace zrk::testing
