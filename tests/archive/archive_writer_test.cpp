// What the writer stores: chunk CRCs, the date record, the executable's own header
// and settings, and the reading side's header reads and progress on its output.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "archive/archive_writer.h"
#include "archive/split_archive.h"
#include "archive/volume_sizes.h"
#include "archive_test_support.h"
#include "chunk/chunk_stream.h"
#include "chunk/locate_chunk.h"
#include "crypto/crc32.h"
#include "startup/settings_container.h"
#include "stream/file_stream.h"
#include "stream/paths.h"
#include "stream/room_check.h"
#include "text/text_format.h"

namespace zrk::testing {
namespace {

namespace fs = std::filesystem;

// Checks every leaf's dataCrc and the container's against the stored bytes.
void expectCrcsHold(const std::string& path, uint64_t offset) {
    FileStream file;
    ASSERT_EQ(file.open(path, ReadExisting), 1);
    const uint64_t size = file.size();
    std::vector<unsigned char> bytes(size);
    ASSERT_EQ(file.read(bytes.data(), uint32_t(size)), int32_t(size));
    ChunkStream root;
    root.attach(file, offset, size - offset);
    Crc32 crc;
    ChunkStream& container = root.findChild("ZRKD");
    for (const char* tag : {"INFO", "DFDT", "DATA"}) {
        ChunkStream& leaf = container.findChild(tag);
        ASSERT_LE(leaf.dataPosition() + leaf.dataSize(), size) << tag;
        EXPECT_EQ(leaf.dataCrc(), crc.compute(bytes.data() + leaf.dataPosition(), uint32_t(leaf.dataSize())))
            << path << " " << tag;
    }
    ASSERT_LE(container.dataPosition() + container.dataSize(), size);
    EXPECT_EQ(container.dataCrc(),
              crc.compute(bytes.data() + container.dataPosition(), uint32_t(container.dataSize())))
        << path;
}

TEST(ArchiveWriter, EveryMemberCarriesValidCrcsAndTheWholeFileCrc) {
    for (const std::string password : {"", "pw"}) {
        ScratchFolder source, out;
        const auto bytes = patternBytes(5000, 21);
        auto options = writerOptions(source, out, "data.bin", bytes);
        options.volumeSize = volumeFileSize(8, 2048);  // pieces of 2048 bytes
        options.password = password;
        options.attributes = 0x21;
        options.lastWriteTime = 0x01D5000000000001ull;
        ArchiveWriter writer(options);
        ASSERT_EQ(writer.write(), 1) << writer.error();
        ASSERT_EQ(writer.volumePaths().size(), 3u);
        const std::string exe = writer.executablePath();
        const uint64_t offset = locateChunk(exe, "ZRKD");
        ASSERT_NE(offset, kChunkNotFound);
        EXPECT_GE(offset, 300u);  // behind the stub and "ZRKS"
        expectCrcsHold(exe, offset);

        SplitArchive a;
        a.setArchiveOffset(offset);
        a.setDecrypt(!password.empty());
        a.setPassword(password);
        ArchiveHeader header;
        DateRecord date;
        ASSERT_EQ(a.readArchiveHeader(header, date, exe), 1);
        EXPECT_EQ(header.volumeIndex(), 3u);
        EXPECT_EQ(header.volumeCount(), 3u);
        EXPECT_EQ(header.volumeDataSize(), 0u);
        EXPECT_EQ(header.fileSize(), 5000u);
        EXPECT_EQ(date.fileCrc(), Crc32().compute(bytes.data(), uint32_t(bytes.size())));
        EXPECT_EQ(date.attributes(), 0x21u);
        EXPECT_EQ(date.lastWriteTime(), 0x01D5000000000001ull);

        // The volumes: own index and piece size, and the same date record.
        a.setArchiveOffset(0);
        for (uint32_t v = 0; v < 3; ++v) {
            const std::string& path = writer.volumePaths()[v];
            expectCrcsHold(path, 0);
            ArchiveHeader vh;
            DateRecord vd;
            ASSERT_EQ(a.readArchiveHeader(vh, vd, path), 1);
            EXPECT_EQ(vh.volumeIndex(), v);
            EXPECT_EQ(vh.volumeDataSize(), v < 2 ? 2048u : 904u);
            EXPECT_TRUE(vh.sameArchive(header));
            EXPECT_EQ(vd.bytes, date.bytes);
        }

        PayloadSettings settings;
        MessageTable table;
        ASSERT_EQ(loadSettingsFromFile(exe, settings, table), 1);
        EXPECT_EQ(settings, PayloadSettings::builtin());
        EXPECT_EQ(table[20], MessageTable::builtin()[20]);
    }
}

TEST(ArchiveWriter, TakesTheInputsTimeAndMakesAFreshIdentityEachTime) {
    ScratchFolder source, out1, out2, target;
    const auto bytes = patternBytes(100, 2);
    auto options = writerOptions(source, out1, "in.dat", bytes);
    options.volumeCount = 1;
    {
        FileStream input;
        ASSERT_EQ(input.open(options.inputPath, WriteExisting), 1);
        ASSERT_EQ(input.setLastWriteTime(0x01C0000000000000ull), 1);
    }
    ArchiveWriter first(options);
    ASSERT_EQ(first.write(), 1) << first.error();
    options.outputFolder = out2.path();
    ArchiveWriter second(options);
    ASSERT_EQ(second.write(), 1) << second.error();

    SplitArchive a;
    ArchiveHeader h1, h2;
    DateRecord d1, d2;
    a.setArchiveOffset(locateChunk(first.executablePath(), "ZRKD"));
    ASSERT_EQ(a.readArchiveHeader(h1, d1, first.executablePath()), 1);
    a.setArchiveOffset(locateChunk(second.executablePath(), "ZRKD"));
    ASSERT_EQ(a.readArchiveHeader(h2, d2, second.executablePath()), 1);
    EXPECT_EQ(d1.lastWriteTime(), 0x01C0000000000000ull);
    EXPECT_FALSE(h1.sameArchive(h2));
}

TEST(ArchiveWriter, RefusesWhatItCannotWrite) {
    ScratchFolder source, out;
    // A device name is refused before the input is opened (Windows could not make it).
    auto options = writerOptions(source, out, "fine.txt", patternBytes(10, 1));
    options.volumeCount = 1;
    options.inputPath = source.path("CON.txt");
    ArchiveWriter device(options);
    EXPECT_EQ(device.write(), 0);
    EXPECT_EQ(device.error(), "the input's name cannot be stored: CON.txt: it names a Windows device (CON)");
    EXPECT_TRUE(fs::is_empty(out.host("")));
    options = writerOptions(source, out, "fine.txt", patternBytes(10, 1));
    options.volumeCount = 1;
    options.stubPath = source.path("no-stub");
    ArchiveWriter noStub(options);
    EXPECT_EQ(noStub.write(), 0);
    EXPECT_FALSE(noStub.error().empty());
    options = writerOptions(source, out, "fine.txt", patternBytes(10, 1));
    EXPECT_EQ(ArchiveWriter(options).write(), 0);  // neither a size nor a count

    // A drive that cannot hold the volumes is named before anything is written: all of
    // them must fit in its free space, and none may be larger than its largest file.
    struct Drive : FileSystem {
        DriveRoom given;
        std::optional<DriveRoom> room(const std::string&) override { return given; }
    };
    options = writerOptions(source, out, "fine.txt", patternBytes(2000, 1));
    options.volumeSize = 700;
    const uint64_t capacity = volumeDataCapacity(8, 700);
    const uint64_t full = 2000 / capacity;
    const uint64_t volume = volumeFileSize(8, capacity);
    const uint64_t total = full * volume + volumeFileSize(8, 2000 - full * capacity);
    ASSERT_NE(2000 % capacity, 0u);
    // The wording is the room check's own; what is tested here is the figures given to it.
    const DriveRoom drives[] = {{total - 1, UINT64_MAX, "ext4"}, {UINT64_MAX, volume - 1, "FAT"}};
    for (const DriveRoom& d : drives) {
        Drive drive;
        drive.given = d;
        ArchiveWriter refused(options, drive);
        EXPECT_EQ(refused.write(), 0);
        EXPECT_NE(refused.error().find(checkRoom(d, volume, total)->figures), std::string::npos) << refused.error();
        EXPECT_TRUE(fs::is_empty(out.host("")));
    }
    Drive roomy;
    roomy.given = DriveRoom{total + 4096, volume, "FAT"};
    EXPECT_EQ(ArchiveWriter(options, roomy).write(), 1);
}

// An encrypted split writes a volume per core; its progress stays one rising count on
// the caller's thread, and an exception from it leaves no file behind.
TEST(ArchiveWriter, AnEncryptedSplitReportsOneRisingCountAndAnExceptionFromItLeavesNothing) {
    struct Interrupted {};
    ScratchFolder source, out;
    const auto bytes = patternBytes(3000, 4);
    auto options = writerOptions(source, out, "data.bin", bytes);
    options.volumeCount = 7;
    options.password = "pw";
    options.bufferSize = 9;
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<uint64_t> done;
    bool elsewhere = false;
    options.progress = [&](uint64_t d, uint64_t) {
        elsewhere |= std::this_thread::get_id() != caller;
        done.push_back(d);
    };
    ArchiveWriter writer(options);
    ASSERT_EQ(writer.write(), 1) << writer.error();
    EXPECT_FALSE(elsewhere);
    for (size_t i = 1; i < done.size(); ++i) EXPECT_GT(done[i], done[i - 1]) << i;
    EXPECT_EQ(done.back(), bytes.size());
    for (const auto& entry : fs::directory_iterator(out.host(""))) fs::remove(entry.path());

    options.progress = [&](uint64_t d, uint64_t) {
        if (d > 1000) throw Interrupted();
    };
    ArchiveWriter interrupted(options);
    EXPECT_THROW(interrupted.write(), Interrupted);
    EXPECT_TRUE(fs::is_empty(out.host("")));
}

// A volume size is the size of the whole file: the largest piece fits, a byte more would
// not; for the named sizes as for small ones, and for names of every padding.
TEST(VolumeSizes, NoVolumeFileIsLargerThanAsked) {
    std::vector<uint64_t> limits = {1000, 1024, 4096, 65537};
    for (const NamedVolumeSize& named : namedVolumeSizes()) limits.push_back(named.bytes);
    for (const size_t nameSize : {1, 8, 12, 13, 255})
        for (const uint64_t limit : limits) {
            const uint64_t piece = volumeDataCapacity(nameSize, limit);
            ASSERT_GT(piece, 0u) << nameSize << " " << limit;
            EXPECT_LE(volumeFileSize(nameSize, piece), limit) << nameSize << " " << limit;
            EXPECT_GT(volumeFileSize(nameSize, piece + 1), limit) << nameSize << " " << limit;
        }
    EXPECT_EQ(volumeDataCapacity(8, volumeFileSize(8, 0)), 0u);

    // The model is what the writer makes: every volume is as large as it says, and
    // none is larger than asked.
    for (const std::string password : {"", "pw"}) {
        ScratchFolder source, out;
        auto options = writerOptions(source, out, "data.bin", patternBytes(5000, 3));
        options.volumeSize = 1000;
        options.password = password;
        ArchiveWriter writer(options);
        ASSERT_EQ(writer.write(), 1) << writer.error();
        const uint64_t piece = volumeDataCapacity(8, 1000);
        ASSERT_EQ(writer.volumePaths().size(), size_t(5000 / piece + 1));
        for (size_t v = 0; v < writer.volumePaths().size(); ++v) {
            const uint64_t size = fs::file_size(out.host(formatText("archive.%03u.zrd", unsigned(v + 1))));
            EXPECT_LE(size, 1000u) << v;
            EXPECT_EQ(size, volumeFileSize(8, std::min(piece, 5000 - v * piece))) << v;
        }
    }
}

// Opens files as Windows does for this program, sharing each only for reading: a file
// open for writing cannot be opened again, nor one open for reading be opened to write.
struct ReadSharedFiles : FileSystem {
    struct Tracked : FileStream {
        Tracked(ReadSharedFiles& files, std::string path, bool writes)
            : files(files), path(std::move(path)), writes(writes) {}
        ~Tracked() override { release(); }
        int close() override {
            release();
            return FileStream::close();
        }
        void release() {
            if (!held) return;
            held = false;
            std::lock_guard<std::mutex> hold(files.lock);
            (writes ? files.writers : files.readers)[path]--;
        }
        ReadSharedFiles& files;
        std::string path;
        bool writes;
        bool held = true;
    };
    std::unique_ptr<FileStream> track(const std::string& path, bool writes, bool created) {
        {
            std::lock_guard<std::mutex> hold(lock);
            if (writers[path] != 0 || (writes && readers[path] != 0)) {
                ++refused;
                return nullptr;
            }
            (writes ? writers : readers)[path]++;
        }
        auto file = std::make_unique<Tracked>(*this, path, writes);
        if (!(created ? file->createNew(path) : file->open(path, writes ? ReadWriteExisting : ReadExisting)))
            return nullptr;
        return file;
    }
    std::unique_ptr<FileStream> open(const std::string& path, uint32_t mode) override {
        return track(path, mode != ReadExisting, false);
    }
    std::unique_ptr<FileStream> createNew(const std::string& path) override { return track(path, true, true); }
    std::mutex lock;
    std::map<std::string, int> readers, writers;
    int refused = 0;
};

// The recovery files are made while the volumes go to the disk, through one handle of
// each volume: a second one, to write, would be refused on Windows.
TEST(ArchiveWriter, RecoveryFilesAreMadeWithoutOpeningAVolumeTwice) {
    for (const uint32_t workers : {1u, 2u}) {
        ScratchFolder source, out;
        auto options = writerOptions(source, out, "data.bin", patternBytes(3000000, 9));
        options.volumeCount = 10;
        options.recoveryCount = 2;
        options.workers = workers;
        if (workers == 2) options.password = "pw";
        ReadSharedFiles files;
        ArchiveWriter writer(options, files);
        EXPECT_EQ(writer.write(), 1) << writer.error();
        EXPECT_EQ(files.refused, 0);
    }
}

// Counts the opens of each file and can change the folder just before a given open.
struct WatchedFiles : FileSystem {
    std::unique_ptr<FileStream> open(const std::string& path, uint32_t mode) override {
        if (++total == changeAt && change) change();
        ++opens[path];
        return FileSystem::open(path, mode);
    }
    std::map<std::string, int> opens;
    int total = 0;
    int changeAt = 0;
    std::function<void()> change;
};

TEST(Combine, EachFileIsOpenedOnceForWhatItGivesAndAChangedVolumeIsSearchedAgain) {
    ScratchFolder source, out, target;
    const auto bytes = patternBytes(900, 8);
    auto options = writerOptions(source, out, "data.bin", bytes);
    options.volumeCount = 3;
    ArchiveWriter writer(options);
    ASSERT_EQ(writer.write(), 1);
    out.write("junk1.zrd", patternBytes(64, 1));
    out.write("junk2.zrd", patternBytes(64, 2));

    auto run = [&](WatchedFiles& files, std::vector<std::pair<uint64_t, uint64_t>>* progress, StatusLog* log) {
        SplitArchive a(files);
        a.setBufferSize(128);
        a.initialize();
        if (log) log->attach(a);
        if (a.open(writer.executablePath(), Key()) != SplitArchive::OpenResult::Opened) return -1;
        a.setTargetPath(target.path("data.bin"));
        if (progress)
            a.setProgressCallback([progress](uint64_t d, uint64_t t, SplitArchive&) {
                progress->emplace_back(d, t);
                return 1;
            });
        return a.combine();
    };
    {
        // The program once for all its records; each candidate once when the volumes are
        // listed, and each volume once more for its piece.
        WatchedFiles files;
        std::vector<std::pair<uint64_t, uint64_t>> progress;
        EXPECT_EQ(run(files, &progress, nullptr), 1);
        EXPECT_EQ(files.opens[writer.executablePath()], 1);
        for (const std::string& volume : writer.volumePaths()) EXPECT_EQ(files.opens[volume], 2) << volume;
        EXPECT_EQ(files.opens[out.path("junk1.zrd")], 1);
        EXPECT_EQ(files.total, 1 + 5 + 3);
        ASSERT_EQ(progress.size(), 1u + 9u);  // (0, 1), then one per 128-byte block
        EXPECT_EQ(progress.front(), std::make_pair(uint64_t(0), uint64_t(1)));
        EXPECT_EQ(progress.back(), std::make_pair(uint64_t(900), uint64_t(900)));
        EXPECT_EQ(progress[3], std::make_pair(uint64_t(300), uint64_t(900)));
    }
    {
        // Volumes 1 and 2 change places after they were listed, before the first piece.
        WatchedFiles files;
        files.changeAt = 7;
        files.change = [&] {
            fs::rename(out.host("archive.001.zrd"), out.host("tmp"));
            fs::rename(out.host("archive.002.zrd"), out.host("archive.001.zrd"));
            fs::rename(out.host("tmp"), out.host("archive.002.zrd"));
        };
        EXPECT_EQ(run(files, nullptr, nullptr), 1);
        EXPECT_EQ(target.read("data.bin"), bytes);
        EXPECT_GT(files.total, 9);
    }
    {
        // A volume removed after it was listed: named once, then reported missing; the
        // old target stays, the partial output is removed.
        target.write("data.bin", {'o', 'l', 'd'});
        WatchedFiles files;
        StatusLog log;
        // After the exchange above, archive.001.zrd holds index 1, opened eighth.
        files.changeAt = 8;
        files.change = [&] { fs::remove(out.host("archive.001.zrd")); };
        EXPECT_EQ(run(files, nullptr, &log), 0);
        ASSERT_EQ(log.reports.size(), 2u);
        EXPECT_EQ(log.reports[0], std::make_pair(ARCERR_OPEN, out.path("archive.001.zrd")));
        EXPECT_EQ(log.reports[1], std::make_pair(ARCERR_NOT_FOUND, out.path() + " 2/3"));
        EXPECT_EQ(target.read("data.bin"), (std::vector<unsigned char>{'o', 'l', 'd'}));
        EXPECT_EQ(std::distance(fs::directory_iterator(target.host("")), fs::directory_iterator()), 1);
    }
}

} // namespace
} // namespace zrk::testing
