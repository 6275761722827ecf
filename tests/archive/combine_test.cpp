// The combine: finding volumes by content, its failure rows, and the safeguards
// against damaged volumes and lost target files.
#include <gtest/gtest.h>

#include <filesystem>
#include <atomic>
#include <optional>
#include <set>
#include <thread>

#include "archive/archive_writer.h"
#include "archive/split_archive.h"
#include "archive/stored_name.h"
#include "archive_test_support.h"
#include "chunk/chunk_stream.h"
#include "chunk/locate_chunk.h"
#include "error/tql_exception.h"
#include "stream/file_stream.h"
#include "stream/paths.h"
#include "stream/system_error.h"

namespace zrk::testing {
namespace {

namespace fs = std::filesystem;

// Gathers the bare names of the entries directly inside the folder, without descending into
// subfolders. The tests compare this set with the expected names to show that no part file or
// other stray file was left beside the target.
std::set<std::string> namesIn(const ScratchFolder& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.host(""))) names.insert(entry.path().filename().string());
    return names;
}

// Each instance writes its own 1000-byte archive into `out` and keeps the executable's path and
// the volume paths. combine() can then be called several times against that archive. Each call
// reads the public fields (buffer size, worker count, progress, file system) as they stand at the
// time of the call, so tests change those fields before calling combine().
struct Fixture {
    ScratchFolder source, out, target;
    std::vector<unsigned char> bytes;
    std::string exe;
    std::vector<std::string> volumes;
    std::optional<VolumeFailure> failed;  // of the last combine
    uint32_t bufferSize = 40;
    uint32_t workers = 0;
    SplitArchive::ProgressCallback progress;
    // Tests point this at a FileSystem subclass to inject drive figures, zone marks or write
    // counting. The object pointed to has to stay alive until combine() returns.
    FileSystem* files = &systemFileSystem();

    // `idSeed` other than 0 fixes the archive's identity, so that two archives share it.
    explicit Fixture(uint32_t count = 3, const std::string& password = "", uint32_t dataSeed = 11,
                     unsigned char idSeed = 0)
        : bytes(patternBytes(1000, dataSeed)) {
        // A different dataSeed gives different contents of the same size. The foreign-volume test
        // depends on this to build two archives that differ only in their data.
        auto options = writerOptions(source, out, "data.bin", bytes);
        options.volumeCount = count;
        if (idSeed != 0) {
            std::array<unsigned char, ArchiveHeader::kIdSize> id;
            id.fill(idSeed);
            options.archiveId = id;
        }
        options.password = password;
        options.lastWriteTime = 0x01D0000000000000ull;
        ArchiveWriter writer(options);
        // writer.error() is streamed only when the write fails, so the failure message carries the
        // writer's own reason.
        EXPECT_EQ(writer.write(), 1) << writer.error();
        exe = writer.executablePath();
        volumes = writer.volumePaths();
    }
    // Turns a 0-based index into the writer's 1-based, zero-padded file name. For example, i = 0
    // gives archive.001.zrd and i = 9 gives archive.010.zrd.
    std::string volumeHost(size_t i) const { return out.host("archive." + std::string(i < 9 ? "00" : "0") + std::to_string(i + 1) + ".zrd").string(); }
    // Sets up the archive in the order the shown calls follow: buffer size and worker count before
    // initialize(), then the log and the progress callback, then the archive offset and the key,
    // and only then the paths. The result is combine()'s return value, which is 1 on success and 0
    // on a reported failure.
    int combine(StatusLog& log, const std::string& password = "") {
        SplitArchive a(*files);
        a.setBufferSize(bufferSize);
        a.setWorkerCount(workers);
        a.initialize();
        log.attach(a);
        if (progress) a.setProgressCallback(progress);
        // The combine reads the archive from the offset of the executable's "ZRKD" chunk.
        a.setArchiveOffset(locateChunk(exe, "ZRKD"));
        // An empty password leaves decryption off. This is how
        // WrongOrMissingKeyFailsSilentlyInCombine runs an encrypted archive with no key.
        if (!password.empty()) {
            a.setDecrypt(1);
            a.setPassword(password);
        }
        a.setOwnPath(exe);
        a.setTargetPath(target.path("data.bin"));
        const int result = a.combine();
        // The failure can carry a volume or a file part. Failures such as the full-disk and
        // whole-file CRC cases leave `failed` empty, and tests use that to tell them apart from a
        // bad volume.
        failed = a.failure() ? a.failure()->volume : std::nullopt;
        return result;
    }
};

// Volumes 1, 3 and 4 get arbitrary names, one of them with an upper-case extension. Volume 2 keeps
// its own name. The combine still has to assemble all four in order, with no report at all.
TEST(Combine, VolumesAreFoundByContentWhateverTheirNames) {
    Fixture f(4);
    fs::rename(f.volumeHost(0), f.out.host("zz.zrd"));
    fs::rename(f.volumeHost(2), f.out.host("A.ZRD"));
    fs::rename(f.volumeHost(3), f.out.host("m.zrd"));
    // A foreign archive's volume with a wanted index, and a non-candidate copy.
    Fixture other(4);
    // The foreign copy holds a volume 2 of an archive whose identity differs from f's, so it has
    // to be passed over rather than used or reported. The ".zrx" copy is not even a candidate
    // because of its extension.
    fs::copy_file(other.volumeHost(1), f.out.host("foreign.zrd"));
    fs::copy_file(f.out.host("zz.zrd"), f.out.host("zz.zrx"));
    StatusLog log;
    EXPECT_EQ(f.combine(log), 1);
    EXPECT_TRUE(log.reports.empty());
    EXPECT_EQ(f.target.read("data.bin"), f.bytes);
}

TEST(Combine, OfTwoCopiesOfAVolumeTheFirstListedServes) {
    Fixture f(2);
    // A second copy of volume 1 whose data is damaged: which one was used shows in
    // whether the combine succeeds.
    auto copy = f.out.read("archive.002.zrd");
    copy[copy.size() - 20] ^= 0xFF;
    f.out.write("copy.zrd", copy);
    // The two copies are listed the same way the combine finds its candidates, and whichever name
    // comes first here is the one the combine is expected to use. The test accepts either listing
    // order.
    std::vector<FileEntry> entries;
    listFiles(f.out.path(), "*.zrd", entries);
    std::string firstOfTwo;
    for (const auto& e : entries)
        if (e.name == "copy.zrd" || e.name == "archive.002.zrd") {
            firstOfTwo = e.name;
            break;
        }
    StatusLog log;
    const int result = f.combine(log);
    // When the damaged copy comes first, the combine fails on it with a CRC error naming copy.zrd
    // rather than falling back to the intact archive.002.zrd.
    if (firstOfTwo == "copy.zrd") {
        EXPECT_EQ(result, 0);
        ASSERT_EQ(log.count(ARCERR_CRC), 1u);
        EXPECT_EQ(log.reports[0].second, f.out.path("copy.zrd"));
    } else {
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(log.reports.empty());
    }
}

TEST(Combine, AMissingVolumeIsNamedByNumberAndNothingIsCreated) {
    Fixture f(3);
    // Index 1 is the second of three volumes. The report therefore reads "<folder> 2/3", numbering
    // from 1, while failed->index stays 0-based at 1. The path is empty because no file for that
    // volume was found.
    fs::remove(f.volumeHost(1));
    StatusLog log;
    EXPECT_EQ(f.combine(log), 0);
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(log.reports[0], std::make_pair(ARCERR_NOT_FOUND, f.out.path() + " 2/3"));
    ASSERT_TRUE(f.failed);
    EXPECT_EQ(f.failed->index, 1u);
    EXPECT_EQ(f.failed->path, "");
    EXPECT_TRUE(fs::is_empty(f.target.host("")));
}

TEST(Combine, AFlippedStoredByteFailsWithCrcAndKeepsTheOldTarget) {
    for (const std::string password : {"", "secret"}) {
        Fixture f(3, password);
        auto volume = f.out.read("archive.002.zrd");
        // Flips the low bit of a byte 40 bytes before the end of the volume, inside its stored
        // data. This happens for both the plain and the password case.
        volume[volume.size() - 40] ^= 0x01;
        f.out.write("archive.002.zrd", volume);
        f.target.write("data.bin", {'o', 'l', 'd'});
        StatusLog log;
        EXPECT_EQ(f.combine(log, password), 0);
        ASSERT_EQ(log.reports.size(), 1u);
        EXPECT_EQ(log.reports[0], std::make_pair(ARCERR_CRC, f.out.path("archive.002.zrd")));
        ASSERT_TRUE(f.failed);
        EXPECT_EQ(f.failed->index, 1u);
        EXPECT_EQ(f.failed->path, f.out.path("archive.002.zrd"));
        // The three-byte "old" target is left untouched, and namesIn shows that no part file stays
        // beside it.
        EXPECT_EQ(f.target.read("data.bin"), (std::vector<unsigned char>{'o', 'l', 'd'}));
        EXPECT_EQ(namesIn(f.target), std::set<std::string>{"data.bin"});
    }
}

TEST(Combine, AnUnreadableCandidateIsReportedOncePerCombine) {
    Fixture f(3);
    // A volume-like file whose "INFO" is too short for a header: a read failure.
    auto broken = f.out.read("archive.001.zrd");
    // The first 70 bytes of a real volume are kept. The combine reports one ARCERR_READ for this
    // candidate, yet still succeeds from archive.001.zrd–003.zrd.
    f.out.write("broken.zrd", std::vector<unsigned char>(broken.begin(), broken.begin() + 70));
    StatusLog log;
    EXPECT_EQ(f.combine(log), 1);
    EXPECT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(log.count(ARCERR_READ), 1u);
    EXPECT_EQ(f.target.read("data.bin"), f.bytes);
}

TEST(Combine, WrongOrMissingKeyFailsSilentlyInCombine) {
    Fixture f(2, "secret");
    StatusLog none, wrong;
    // Neither no key nor the wrong key adds any report during the combine, and both leave the
    // target folder empty.
    EXPECT_EQ(f.combine(none), 0);
    EXPECT_EQ(f.combine(wrong, "nope"), 0);
    EXPECT_TRUE(none.reports.empty());
    EXPECT_TRUE(wrong.reports.empty());
    EXPECT_TRUE(fs::is_empty(f.target.host("")));
}

TEST(Combine, UncreatableOutputIsReportedWithTheTargetPathAndTheSystemsReason) {
    Fixture f(2);
    // Built without a FileSystem argument and without setBufferSize() or initialize(). Only the
    // offset, own path and target are set before combine().
    SplitArchive a;
    StatusLog log;
    log.attach(a);
    a.setArchiveOffset(locateChunk(f.exe, "ZRKD"));
    a.setOwnPath(f.exe);
    const std::string target = f.target.path("no\\such\\folder\\data.bin");
    a.setTargetPath(target);
    EXPECT_EQ(a.combine(), 0);
    ASSERT_EQ(log.reports.size(), 1u);
    // Creating the output fails as a file failure, not a volume failure. Its `reason` is the
    // system's text, so the test checks only that it is non-empty and that the report reads
    // "<target>: <reason>".
    ASSERT_TRUE(a.failure() && a.failure()->file);
    const FileFailure& at = *a.failure()->file;
    EXPECT_EQ(at.path, target);
    EXPECT_EQ(at.what, "cannot create the file");
    EXPECT_FALSE(at.reason.empty());
    EXPECT_EQ(log.reports[0], std::make_pair(ARCERR_CREATE, target + ": " + at.reason));
}

TEST(Combine, AStoredNameOfTheLongestLengthRebuilds) {
    // The part file's name does not grow with the target's: 250 bytes plus any suffix
    // would pass the 255-byte limit of a name.
    ScratchFolder source, out, target;
    // The name is 246 + 4 = 250 bytes long.
    const std::string name = std::string(246, 'n') + ".bin";
    const std::vector<unsigned char> bytes = patternBytes(300, 2);
    ArchiveWriterOptions options = writerOptions(source, out, name, bytes);
    options.volumeCount = 2;
    ArchiveWriter writer(options);
    ASSERT_EQ(writer.write(), 1) << writer.error();
    SplitArchive a;
    // open() with an empty Key replaces the separate offset and own-path calls that the Fixture
    // makes.
    ASSERT_EQ(a.open(writer.executablePath(), Key()), SplitArchive::OpenResult::Opened);
    a.setTargetPath(target.path(name));
    EXPECT_EQ(a.combine(), 1);
    EXPECT_EQ(target.read(name), bytes);
}

TEST(Combine, PiecesThatDoNotAddUpToTheStoredSizeFailBeforeAnythingIsWritten) {
    // The second volume's header claims a piece of another size; the archive stores no
    // CRC of the whole to catch it later. (No CRC guards the record's bytes, so a plain
    // header can be edited in place.)
    auto resize = [](const std::string& volume, int64_t change) {
        FileStream file;
        ASSERT_TRUE(file.open(volume, ReadWriteExisting));
        ChunkStream root;
        root.attach(file, 0, file.size());
        ChunkStream* info = root.child("ZRKD")->child("INFO");
        ArchiveHeader header;
        ASSERT_TRUE(file.seek(info->dataPosition()));
        ASSERT_EQ(file.read(header.bytes.data(), ArchiveHeader::kSize), int32_t(ArchiveHeader::kSize));
        // The edit adds `change` to the size. The other volumes are left as they are, so the
        // pieces now sum to 1000 + change.
        header.setVolumeDataSize(header.volumeDataSize() + uint64_t(change));
        ASSERT_TRUE(file.seek(info->dataPosition()));
        ASSERT_EQ(file.write(header.bytes.data(), ArchiveHeader::kSize), int32_t(ArchiveHeader::kSize));
    };
    // The two changes give 2000 and 999 bytes, one too many and one too few. The report reads, for
    // example, "...: 2000 bytes for 1000" under ARCERR_CRC, and the target folder stays empty.
    for (const int64_t change : {int64_t(1000), int64_t(-1)}) {
        Fixture f(3);
        resize(f.volumes[1], change);
        SplitArchive a;
        StatusLog log;
        log.attach(a);
        ASSERT_EQ(a.open(f.exe, Key()), SplitArchive::OpenResult::Opened);
        a.setTargetPath(f.target.path("data.bin"));
        EXPECT_EQ(a.combine(), 0);
        const std::string expected = "the volumes do not add up to the original file: " +
                                     std::to_string(1000 + change) + " bytes for 1000";
        EXPECT_EQ(log.reports, (std::vector<std::pair<uint32_t, std::string>>{{ARCERR_CRC, expected}}));
        EXPECT_TRUE(fs::is_empty(f.target.host(""))) << change;
    }
}

TEST(Combine, TheProgramOrAVolumeIsNeverTheTarget) {
    Fixture f(3);
    const auto program = f.out.read("archive.exe");
    const auto volume = f.out.read("archive.002.zrd");
    // The target name is made a hard link to the executable. The third case is then the same file
    // as the program, reached under another path.
    fs::create_hard_link(f.out.host("archive.exe"), f.target.host("data.bin"));
    // The three targets are the executable itself, the second volume, and the link to the
    // executable. Each must be refused with ARCERR_ABNORMAL naming that target.
    const std::string targets[] = {f.exe, f.volumes[1], f.target.path("data.bin")};
    for (const std::string& target : targets) {
        SplitArchive a;
        StatusLog log;
        log.attach(a);
        ASSERT_EQ(a.open(f.exe, Key()), SplitArchive::OpenResult::Opened);
        a.setTargetPath(target);
        EXPECT_EQ(a.combine(), 0) << target;
        EXPECT_EQ(log.reports, (std::vector<std::pair<uint32_t, std::string>>{{ARCERR_ABNORMAL, target}}));
        EXPECT_EQ(f.out.read("archive.exe"), program);
        EXPECT_EQ(f.out.read("archive.002.zrd"), volume);
        EXPECT_EQ(namesIn(f.target), std::set<std::string>{"data.bin"});
        // Four files are in `out`: the executable and its three volumes. No part file has been
        // added.
        EXPECT_EQ(namesIn(f.out).size(), 4u);
    }
}

TEST(Combine, ADriveWithoutRoomIsRefusedWithItsFiguresBeforeAnythingIsWritten) {
    // The fake drive reports the given figures for any path. Everything else goes to the base
    // FileSystem.
    struct Drive : FileSystem {
        DriveRoom given;
        std::optional<DriveRoom> room(const std::string&) override { return given; }
    };
    struct Case {
        uint64_t freeBytes, largestFile;
        const char* fileSystem;
        bool fits;
        const char* figures;
    } cases[] = {
        {999, UINT64_MAX, "ext4", false, "needs 1,000 bytes; this ext4 drive has 999 bytes free"},
        {UINT64_MAX, 999, "FAT32", false, "needs a file of 1,000 bytes; the largest file on this FAT32 drive is 999 bytes"},
        {1000, 1000, "", true, ""},
    };
    for (const Case& c : cases) {
        Fixture f(2);
        Drive drive;
        drive.given = DriveRoom{c.freeBytes, c.largestFile, c.fileSystem};
        f.files = &drive;
        StatusLog log;
        EXPECT_EQ(f.combine(log), c.fits ? 1 : 0) << c.figures;
        if (c.fits) continue;
        // Free space below the 1000 bytes needed gives the disk-full error. Otherwise the limit
        // hit was the largest file size, which gives the file-too-large error. That error's system
        // text comes first in the detail, followed by the figures.
        const uint32_t error = c.freeBytes < 1000 ? diskFullError() : fileTooLargeError();
        const std::string detail = f.target.path("data.bin") + ": " + systemErrorText(error) + "; " + c.figures;
        EXPECT_EQ(log.reports, (std::vector<std::pair<uint32_t, std::string>>{{ARCERR_WRITE, detail}}));
        EXPECT_TRUE(fs::is_empty(f.target.host("")));
    }
}

TEST(Combine, ATargetWithoutAPlainNameCreatesNothing) {
    Fixture f(2);
    // Each name is placed after "inner\" under the target folder. The check that the folder is
    // empty shows that not even "inner" was created.
    for (const std::string name : {"", "..", "a:b"}) {
        SplitArchive a;
        StatusLog log;
        log.attach(a);
        ASSERT_EQ(a.open(f.exe, Key()), SplitArchive::OpenResult::Opened);
        a.setTargetPath(f.target.path("inner") + "\\" + name);
        EXPECT_EQ(a.combine(), 0) << name;
        // The detail is storedNameProblem's text for the same name, which is the same rule the
        // reader applies to names stored in an archive.
        EXPECT_EQ(log.reports, (std::vector<std::pair<uint32_t, std::string>>{{ARCERR_ABNORMAL, storedNameProblem(name)}}))
            << name;
        EXPECT_TRUE(fs::is_empty(f.target.host(""))) << name;
    }
}

// Rewrites word 0 of the executable's (plain) date record, as a writer that stores no
// whole-file CRC would leave it.
void storeFileCrc(const std::string& exe, uint32_t crc) {
    // Found first: once the file is open for writing, it is shared with no other opener.
    const uint64_t offset = locateChunk(exe, "ZRKD");
    FileStream file;
    ASSERT_EQ(file.open(exe, ReadWriteExisting), 1);
    ChunkStream root;
    // The root covers the file from the "ZRKD" offset to its end. Chunk positions found below are
    // therefore positions in the whole file.
    root.attach(file, offset, file.size() - offset);
    ChunkStream& container = root.findChild("ZRKD");
    // The container's three children are each looked up before updateFromChildren() recomputes it.
    // Only the DFDT handle is kept.
    container.findChild("INFO");
    ChunkStream& date = container.findChild("DFDT");
    container.findChild("DATA");
    DateRecord record;
    ASSERT_TRUE(file.seek(date.dataPosition()));
    ASSERT_EQ(file.read(record.bytes.data(), DateRecord::kSize), int32_t(DateRecord::kSize));
    record.setFileCrc(crc);
    ASSERT_TRUE(file.seek(date.dataPosition()));
    // The record is written through the chunk and the chunk is finished. Then its header and the
    // container's header are rewritten in that order, so the container matches its changed child.
    ASSERT_TRUE(date.writeData(record.bytes.data(), DateRecord::kSize) && date.finishData() && date.writeHeader());
    ASSERT_TRUE(container.updateFromChildren() && container.writeHeader());
}

TEST(Combine, AForeignVolumeWithTheRightIdentityFailsTheWholeFileCheck) {
    for (const std::string password : {"", "secret"}) {
        // Two archives of one identity and size but other data: each volume is sound
        // by its own CRC, the mix is not the original.
        Fixture f(3, password, 11, 7), other(3, password, 12, 7);
        f.out.write("archive.002.zrd", other.out.read("archive.002.zrd"));
        f.target.write("data.bin", {'o', 'l', 'd'});
        StatusLog log;
        EXPECT_EQ(f.combine(log, password), 0);
        // Every volume passes its own CRC, so the failure comes at the check of the whole rebuilt
        // file. The report names the target, and `failed` stays empty because no volume is at
        // fault.
        EXPECT_EQ(log.reports, (std::vector<std::pair<uint32_t, std::string>>{{ARCERR_CRC, f.target.path("data.bin")}}));
        EXPECT_FALSE(f.failed);
        EXPECT_EQ(f.target.read("data.bin"), (std::vector<unsigned char>{'o', 'l', 'd'}));
        EXPECT_EQ(namesIn(f.target), std::set<std::string>{"data.bin"});
        // The rewrite of the date record is done only on the plain archive.
        if (!password.empty()) continue;
        // Where no whole-file CRC is stored there is nothing to check against.
        storeFileCrc(f.exe, 0);
        StatusLog unchecked;
        EXPECT_EQ(f.combine(unchecked), 1);
        EXPECT_TRUE(unchecked.reports.empty());
    }
}

TEST(Combine, TheProgramsZoneMarkGoesOnTheRebuiltFileBeforeItTakesItsName) {
    // The system's files, with a mark on the executable, noting where marks go.
    struct MarkedFiles : FileSystem {
        std::string exe;
        std::vector<std::string> events;
        std::string zoneMark(const std::string& path) override {
            return path == exe ? "[ZoneTransfer]\r\nZoneId=3\r\n" : std::string();
        }
        int setZoneMark(const std::string& path, const std::string& mark) override {
            events.push_back("mark " + path + " " + mark);
            return 1;
        }
        int replaceFile(const std::string& from, const std::string& to) override {
            events.push_back("replace " + to);
            return FileSystem::replaceFile(from, to);
        }
    } files;
    Fixture f(2);
    files.exe = f.exe;
    SplitArchive a(files);
    ASSERT_EQ(a.open(f.exe, Key()), SplitArchive::OpenResult::Opened);
    const std::string target = f.target.path("data.bin");
    a.setTargetPath(target);
    ASSERT_EQ(a.combine(), 1);
    // The part file sits in the target's own folder, so the final replace stays within one folder.
    EXPECT_EQ(parentFolder(a.partPath()), f.target.path());
    // Exactly two events in this order: the executable's mark is copied to the part file, and only
    // afterwards is the part file moved onto the target.
    EXPECT_EQ(files.events, (std::vector<std::string>{"mark " + a.partPath() + " [ZoneTransfer]\r\nZoneId=3\r\n",
                                                      "replace " + target}));
}

TEST(Combine, AMissingDataChunkOrShortVolumeIsAReadError) {
    Fixture f(2);
    // Cut the last volume inside its data: the header still reads, the copy comes up short.
    auto volume = f.out.read("archive.002.zrd");
    // 200 bytes are cut from the end of the last volume. Its header still reads, but the data copy
    // runs out.
    volume.resize(volume.size() - 200);
    f.out.write("archive.002.zrd", volume);
    StatusLog log;
    EXPECT_EQ(f.combine(log), 0);
    ASSERT_EQ(log.reports.size(), 1u);
    // A READ error with an empty detail. The failure's volume part still gives index 1 and the
    // volume's path.
    EXPECT_EQ(log.reports[0], std::make_pair(ARCERR_READ, std::string()));
    // The report names no file; the archive still knows which volume it was reading.
    ASSERT_TRUE(f.failed);
    EXPECT_EQ(f.failed->index, 1u);
    EXPECT_EQ(f.failed->path, f.out.path("archive.002.zrd"));
}

TEST(Combine, AVolumeCutBeforeItsDataChunkIsAReadError) {
    Fixture f(2);
    // INFO and DFDT stay whole; the container's DATA is gone.
    auto volume = f.out.read("archive.001.zrd");
    FileStream file;
    ASSERT_EQ(file.open(f.volumes[0], ReadExisting), 1);
    ChunkStream root;
    root.attach(file, 0, file.size());
    // The "DATA" chunk's start is found by parsing the volume. The stream is closed before the
    // shortened bytes are written back.
    const uint64_t dataChunk = root.findChild("ZRKD").findChild("DATA").position();
    file.close();
    // Truncating at the chunk's own position removes both its header and its data.
    volume.resize(dataChunk);
    f.out.write("archive.001.zrd", volume);
    StatusLog log;
    EXPECT_EQ(f.combine(log), 0);
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(log.reports[0], std::make_pair(ARCERR_READ, std::string()));
}

TEST(CopyData, ShortReadsAndShortWritesRaiseTheirErrors) {
    ScratchFolder folder;
    folder.write("in.bin", patternBytes(100, 5));
    SplitArchive a;
    // A 16-byte buffer over a 100-byte input splits the copy into six full buffers and a short
    // seventh.
    a.setBufferSize(16);
    a.initialize();
    FileStream in, out;
    ASSERT_EQ(in.open(folder.path("in.bin"), ReadExisting), 1);
    ASSERT_EQ(out.open(folder.path("out.bin"), CreateWrite), 1);
    // Asking for 101 bytes makes the last read come up short, which throws the read error.
    EXPECT_THROW(a.copyData(out, in, 101), TqlZRKAFileReadError);
    // 96 = 6 × 16. The six full buffers count as done, and the short last one does not.
    EXPECT_EQ(a.doneBytes(), 96u);
    if (fs::exists("/dev/full")) {
        // The first copy has moved the input's position, so it is rewound before the second copy.
        ASSERT_EQ(in.seek(0), 1);
        FileStream full;
        ASSERT_EQ(full.open("\\dev\\full", WriteExisting), 1);
        EXPECT_THROW(a.copyData(full, in, 50), TqlZRKAFileWriteError);
    }
}

TEST(Combine, AFullDiskGivesAWriteErrorNamingTheTargetAndTheReason) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    // The part file is made, then written to a full device in its place.
    struct FullDisk : FileSystem {
        // The part file is first created on the real disk, so there is a file to clean up. Its
        // stream is then swapped for one on /dev/full, where every write fails with the disk-full
        // error.
        std::unique_ptr<FileStream> createNew(const std::string& path) override {
            if (!FileSystem::createNew(path)) return nullptr;
            auto full = std::make_unique<FileStream>();
            EXPECT_EQ(full->open("\\dev\\full", WriteExisting), 1);
            return full;
        }
    } disk;
    for (const std::string password : {"", "secret"}) {
        Fixture f(2, password);
        f.files = &disk;
        StatusLog log;
        EXPECT_EQ(f.combine(log, password), 0);
        const std::string detail = f.target.path("data.bin") + ": " + systemErrorText(diskFullError());
        // The detail is "<target>: <disk-full text>" with no figures. That differs from the
        // drive-room case, which is refused before any writing.
        EXPECT_EQ(log.reports, (std::vector<std::pair<uint32_t, std::string>>{{ARCERR_WRITE, detail}}));
        EXPECT_FALSE(f.failed);
        // The target folder ends up empty, so the part file that was created on disk has been
        // removed again.
        EXPECT_TRUE(fs::is_empty(f.target.host("")));
    }
}

// An encrypted archive of several volumes is decrypted a volume per worker, each
// writing its blocks at their offsets; what the caller sees stays what one volume
// after another gives. The workers are forced, so that the parallel path runs on a
// machine of one core too; positional writes tell that it ran.
struct WriteCounts : FileSystem {
    // Counts sequential write() calls apart from positional writeAt() calls, and passes each call
    // on to the base stream.
    struct Counted : FileStream {
        explicit Counted(WriteCounts& counts) : counts_(counts) {}
        // The comma operator bumps the counter and then returns the base write's result unchanged.
        int32_t write(const void* b, uint32_t n) override { return ++counts_.writes, FileStream::write(b, n); }
        int32_t writeAt(uint64_t at, const void* b, uint32_t n) override {
            return ++counts_.positional, FileStream::writeAt(at, b, n);
        }
        WriteCounts& counts_;
    };
    std::unique_ptr<FileStream> createNew(const std::string& path) override {
        auto file = std::make_unique<Counted>(*this);
        if (!file->createNew(path)) return nullptr;
        return file;
    }
    // These are atomic because with several workers the writes come from several threads at once.
    std::atomic<int> writes{0}, positional{0};
};

TEST(ParallelCombine, ManyVolumesOfManyBlocksComeBackWithARisingCountOnTheCallersThread) {
    for (const uint32_t workers : {1u, 3u}) {
        Fixture f(9, "secret");
        // 1000 bytes over 9 volumes is 8 × 112 + 104. In 7-byte blocks that is 16 per volume and
        // 15 for the last (104 / 7 rounded up), 8 × 16 + 15 = 143 in all.
        f.bufferSize = 7;  // 112 bytes a volume, 104 the last: 16 blocks each, 15 the last
        f.workers = workers;
        WriteCounts counts;
        f.files = &counts;
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<uint64_t> done;
        bool elsewhere = false;
        // Every call must be on the caller's thread. The total is checked from the second call on,
        // and the count must rise from the third report on; the first two reports are not compared
        // with each other. The last count must equal the file size.
        f.progress = [&](uint64_t d, uint64_t total, SplitArchive&) {
            elsewhere |= std::this_thread::get_id() != caller;
            if (!done.empty()) {
                EXPECT_EQ(total, f.bytes.size());
            }
            done.push_back(d);
            return 1;
        };
        StatusLog log;
        ASSERT_EQ(f.combine(log, "secret"), 1);
        EXPECT_TRUE(log.reports.empty());
        EXPECT_EQ(f.target.read("data.bin"), f.bytes);
        EXPECT_FALSE(elsewhere);
        ASSERT_GT(done.size(), 2u);
        for (size_t i = 2; i < done.size(); ++i) EXPECT_GT(done[i], done[i - 1]) << i;
        EXPECT_EQ(done.back(), f.bytes.size());
        // 143 blocks: written in place by the workers, or one after another.
        EXPECT_EQ(counts.positional, workers > 1 ? 143 : 0) << workers;
        EXPECT_EQ(counts.writes, workers > 1 ? 0 : 143) << workers;
    }
}

TEST(ParallelCombine, AnExceptionFromTheProgressCallStopsEveryWorkerAndLeavesTheOldTarget) {
    struct Interrupted {};
    Fixture f(4, "secret");
    f.bufferSize = 5;
    f.workers = 2;
    f.target.write("data.bin", {'o', 'l', 'd'});
    int calls = 0;
    f.progress = [&](uint64_t, uint64_t, SplitArchive&) {
        // The third progress call throws. combine() lets the exception through, and no further
        // progress call follows, so `calls` stays at 3.
        if (++calls == 3) throw Interrupted();  // mid-way: 200 blocks are to come
        return 1;
    };
    StatusLog log;
    EXPECT_THROW(f.combine(log, "secret"), Interrupted);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(log.reports.empty());
    // No report is logged. The old three-byte target survives and no part file is left next to it.
    EXPECT_EQ(namesIn(f.target), std::set<std::string>{"data.bin"});
    EXPECT_EQ(f.target.read("data.bin"), (std::vector<unsigned char>{'o', 'l', 'd'}));
}

TEST(ParallelCombine, TheFirstBadVolumeInOrderIsTheOneReported) {
    struct Case {
        std::set<size_t> flipped;  // volumes with a damaged data byte
        std::optional<size_t> cut;  // a volume cut short inside its data
        uint32_t code;
        uint32_t index;
    };
    // In each case the damage lowest in volume order decides the result. Volume 1's CRC error
    // comes before 3's. Volume 2's cut comes before 3's flipped byte, giving a READ error. Volume
    // 0's flipped byte comes before 3's cut.
    const Case cases[] = {
        {{1, 3}, std::nullopt, ARCERR_CRC, 1},
        {{3}, 2, ARCERR_READ, 2},
        {{0}, 3, ARCERR_CRC, 0},
    };
    // With 1, 2 and 4 workers the same volume must be reported, whichever worker hits its damage
    // first.
    for (const uint32_t workers : {1u, 2u, 4u}) {
        for (const Case& c : cases) {
            Fixture f(4, "secret");
            f.workers = workers;
            auto damage = [&](size_t i, auto change) {
                const std::string name = fs::path(f.volumeHost(i)).filename().string();
                auto volume = f.out.read(name);
                change(volume);
                f.out.write(name, volume);
            };
            // A byte 10 bytes from the end is flipped, inside the data. A cut removes the last 100
            // bytes, inside the data, so the header still reads.
            for (size_t i : c.flipped) damage(i, [](auto& v) { v[v.size() - 10] ^= 0x10; });
            if (c.cut) damage(*c.cut, [](auto& v) { v.resize(v.size() - 100); });
            StatusLog log;
            EXPECT_EQ(f.combine(log, "secret"), 0);
            ASSERT_EQ(log.reports.size(), 1u);
            EXPECT_EQ(log.reports[0].first, c.code);
            ASSERT_TRUE(f.failed);
            EXPECT_EQ(f.failed->index, c.index) << workers;
            EXPECT_EQ(f.failed->path, f.volumes[c.index]);
            EXPECT_TRUE(fs::is_empty(f.target.host("")));
        }
    }
}

} // namespace
} // namespace zrk::testing
