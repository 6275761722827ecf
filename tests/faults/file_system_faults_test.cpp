// Every file-system call of a combine, of a split and of a repair, failed one at a time: each run
// ends in success with the right bytes, or in failure with the old target intact
// and nothing of its own left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "archive/archive_status.h"
#include "archive/archive_writer.h"
#include "archive/split_archive.h"
#include "archive_test_support.h"
#include "faulty_file_system.h"
#include "recovery/recovery_repair.h"

namespace zrk::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<unsigned char> kOldTarget = {'o', 'l', 'd', '\n'};

std::set<std::string> namesIn(const ScratchFolder& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.host("")))
        names.insert(entry.path().filename().string());
    return names;
}

ArchiveWriterOptions smallArchive(const ScratchFolder& source, const ScratchFolder& out,
                                  const std::vector<unsigned char>& bytes, const std::string& password) {
    ArchiveWriterOptions options = writerOptions(source, out, "data.bin", bytes);
    options.volumeCount = 3;
    options.password = password;
    options.bufferSize = 97;  // a few blocks a volume, so reads and writes are walked too
    return options;
}

TEST(FileSystemFaults, EveryCallOfACombineFailsCleanly) {
    const std::vector<unsigned char> original = patternBytes(600, 3);
    // One volume after another, and a volume per worker.
    for (const uint32_t workers : {1u, 2u})
        for (const std::string password : {"", "secret"}) {
            ScratchFolder source, archive;
            ArchiveWriter writer(smallArchive(source, archive, original, password));
            ASSERT_EQ(writer.write(), 1) << writer.error();
            archive.write("data.bin", kOldTarget);
            const std::set<std::string> before = namesIn(archive);

            auto combine = [&](FaultyFileSystem& files, StatusLog& log) {
                SplitArchive a(files);
                a.setBufferSize(97);
                a.setWorkerCount(workers);
                a.initialize();
                log.attach(a);
                const Key key = password.empty() ? Key() : Key::password(password);
                if (a.open(archive.path("archive.exe"), key) != SplitArchive::OpenResult::Opened) return 0;
                a.setTargetPath(archive.path("data.bin"));
                return a.combine();
            };
            FaultyFileSystem counting(0);
            StatusLog clean;
            ASSERT_EQ(combine(counting, clean), 1);
            ASSERT_EQ(archive.read("data.bin"), original);
            const uint64_t calls = counting.calls();
            RecordProperty((password.empty() ? "plain_combine_calls_" : "encrypted_combine_calls_") +
                               std::to_string(workers),
                           int(calls));

            const std::set<uint32_t> raised = {ARCERR_OPEN,   ARCERR_READ,      ARCERR_WRITE,
                                               ARCERR_CREATE, ARCERR_NOT_FOUND, ARCERR_CRC};
            uint64_t failures = 0;
            for (uint64_t n = 1; n <= calls; ++n) {
                archive.write("data.bin", kOldTarget);
                FaultyFileSystem files(n);
                StatusLog log;
                const int result = combine(files, log);
                ASSERT_GE(files.calls(), n) << "call " << n << " was never made";
                EXPECT_EQ(namesIn(archive), before) << "call " << n;
                for (const auto& report : log.reports)
                    EXPECT_TRUE(raised.count(report.first)) << "call " << n;
                if (result == 1) {
                    EXPECT_EQ(archive.read("data.bin"), original) << "call " << n;
                } else {
                    ++failures;
                    EXPECT_EQ(archive.read("data.bin"), kOldTarget) << "call " << n;
                }
            }
            // Some faults are outlived: a volume whose second header read fails is found again
            // by the search from the first candidate; the time and attributes are not checked.
            EXPECT_GT(failures, calls / 2) << calls << " calls";
        }
}

// A split with --force over an archive of the same names: each run either puts a
// complete new archive in place, or fails and leaves the old one byte for byte.
TEST(FileSystemFaults, EveryCallOfASplitOverAnOldArchiveFailsCleanly) {
    const std::vector<unsigned char> original = patternBytes(500, 4);
    ScratchFolder source, out;
    std::map<std::string, std::vector<unsigned char>> old;
    {
        ArchiveWriter writer(smallArchive(source, out, patternBytes(300, 5), "old"));
        ASSERT_EQ(writer.write(), 1) << writer.error();
        for (const auto& name : namesIn(out)) old[name] = out.read(name);
    }
    auto contents = [&] {
        std::map<std::string, std::vector<unsigned char>> now;
        for (const auto& name : namesIn(out)) now[name] = out.read(name);
        return now;
    };
    uint32_t workers = 1, recovery = 0;
    auto split = [&](FaultyFileSystem& files, std::vector<std::string>& leftovers) {
        ArchiveWriterOptions options = smallArchive(source, out, original, "pw");
        options.workers = workers;
        options.recoveryCount = recovery;
        ArchiveWriter writer(options, files);
        const int result = writer.write();
        EXPECT_EQ(result == 0, !writer.error().empty());
        leftovers = writer.leftovers();
        return result;
    };
    // One volume after another, a volume per worker, and with a recovery file.
    for (const auto& [w, r] : {std::pair{1u, 0u}, {2u, 0u}, {1u, 1u}}) {
        workers = w;
        recovery = r;
        const std::string variant = std::to_string(workers) + (recovery ? "_recovery" : "");
        FaultyFileSystem counting(0);
        std::vector<std::string> leftovers;
        ASSERT_EQ(split(counting, leftovers), 1);
        ASSERT_TRUE(leftovers.empty());
        const uint64_t calls = counting.calls();
        RecordProperty("split_calls_" + variant, int(calls));

        uint64_t failures = 0;
        for (uint64_t n = 1; n <= calls; ++n) {
            for (const auto& name : namesIn(out)) fs::remove(out.host(name));
            for (const auto& [name, bytes] : old) out.write(name, bytes);
            FaultyFileSystem files(n);
            const int result = split(files, leftovers);
            ASSERT_GE(files.calls(), n) << "call " << n << " was never made";
            // Only a file it could not remove again stays, and it is named.
            for (const std::string& path : leftovers)
                fs::remove(out.host(path.substr(path.find_last_of('\\') + 1)));
            if (result == 0) {
                ++failures;
                EXPECT_TRUE(contents() == old) << "call " << n;
                continue;
            }
            // A split that reports success made an archive that combines.
            std::set<std::string> names;
            for (const auto& entry : old) names.insert(entry.first);
            if (recovery) names.insert("archive.001.zrr");
            EXPECT_EQ(namesIn(out), names) << "call " << n;
            if (recovery) {
                const RecoveryScan scan = scanRecovery(systemFileSystem(), out.path("archive.exe"), {});
                ASSERT_EQ(scan.sources.size(), 1u) << "call " << n;
                EXPECT_EQ(scan.sources[0].damagedCount() + scan.volumesToRebuild(), 0u) << "call " << n;
            }
            SplitArchive a;
            ASSERT_EQ(a.open(out.path("archive.exe"), Key::password("pw")), SplitArchive::OpenResult::Opened);
            a.setTargetPath(out.path("data.bin"));
            EXPECT_EQ(a.readArchiveInfo(out.path("archive.exe")), "data.bin");
            EXPECT_EQ(a.combine(), 1) << "call " << n;
            EXPECT_EQ(out.read("data.bin"), original) << "call " << n;
        }
        RecordProperty("split_failures_" + variant, int(failures));
        EXPECT_GT(failures, calls / 2) << calls << " calls";
    }
}

// A repair of a deleted and a damaged volume: each run puts whole volumes in place or
// fails, and never leaves a temporary file or a volume other than it was.
TEST(FileSystemFaults, EveryCallOfARepairFailsCleanly) {
    ScratchFolder source, out;
    ArchiveWriterOptions options = writerOptions(source, out, "data.bin", patternBytes(200000, 6));
    options.volumeCount = 3;
    options.recoveryCount = 2;
    options.bufferSize = 65536;
    ArchiveWriter writer(options);
    ASSERT_EQ(writer.write(), 1) << writer.error();
    std::map<std::string, std::vector<unsigned char>> made;
    for (const auto& name : namesIn(out)) made[name] = out.read(name);
    std::vector<unsigned char> damaged = made.at("archive.003.zrd");
    damaged.at(66000) ^= 1;  // its second slice
    auto damage = [&] {
        for (const auto& [name, bytes] : made) out.write(name, bytes);
        fs::remove(out.host("archive.002.zrd"));
        out.write("archive.003.zrd", damaged);
    };
    auto repair = [&](FaultyFileSystem& files, std::vector<std::string>& leftovers) {
        const RecoveryScan scan = scanRecovery(files, out.path("archive.exe"), {});
        if (!scan.repairable()) return false;
        const RepairResult result = repairVolumes(files, scan, out.path("archive.exe"), out.path(), {});
        leftovers = result.leftovers;
        return result.error.empty();
    };
    damage();
    FaultyFileSystem counting(0);
    std::vector<std::string> leftovers;
    ASSERT_TRUE(repair(counting, leftovers));
    const uint64_t calls = counting.calls();
    RecordProperty("repair_calls", int(calls));

    uint64_t failures = 0;
    for (uint64_t n = 1; n <= calls; ++n) {
        damage();
        FaultyFileSystem files(n);
        leftovers.clear();
        const bool repaired = repair(files, leftovers);
        ASSERT_GE(files.calls(), n) << "call " << n << " was never made";
        // Only a file it could not remove again stays, and it is named.
        for (const std::string& path : leftovers) fs::remove(out.host(path.substr(path.find_last_of('\\') + 1)));
        failures += !repaired;
        for (const auto& name : namesIn(out)) {
            ASSERT_TRUE(made.count(name)) << "call " << n << " left " << name;
            const std::vector<unsigned char> bytes = out.read(name);
            EXPECT_TRUE(bytes == made.at(name) || (!repaired && name == "archive.003.zrd" && bytes == damaged))
                << "call " << n << ": " << name;
        }
        if (repaired) {
            EXPECT_EQ(namesIn(out).size(), made.size()) << "call " << n;
        }
    }
    EXPECT_GT(failures, 0u);
}

} // namespace
} // namespace zrk::testing
