// The commands end to end: the built zrk run on scratch files, checking exit codes,
// the one-line reasons and the rebuilt bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "archive/volume_sizes.h"
#include "platform/scope_exit.h"
#include "startup/settings_container.h"
#include "support/scratch_folder.h"

namespace {
namespace fs = std::filesystem;

// code stays -1 when the tool did not exit normally, for example when a signal killed it.
struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

// Wraps the text in single quotes for the shell; each embedded quote becomes '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A file that is missing or cannot be opened reads as an empty string.
std::string readText(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class ZrkTool : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "in");
        fs::create_directories(dir_ / "arc");
        stub_ = dir_ / "stub.exe";
        // 3000 bytes from seed 7; tests rebuild the same bytes with stubBytes(3000, 7) to compare
        // against.
        writeBytes(stub_, stubBytes(3000, 7));
    }

    // Depends only on n and seed, so a test can regenerate its expected data, as bytes(5000, 8) is
    // rebuilt for a later comparison.
    static std::vector<char> bytes(size_t n, uint32_t seed) {
        std::mt19937 random(seed);
        std::vector<char> v(n);
        for (char& c : v) c = char(random());
        return v;
    }
    // Random bytes that pass for the combining program: a PE image carrying the
    // description of its version record.
    static std::vector<char> stubBytes(size_t n, uint32_t seed) {
        std::vector<char> v = bytes(n, seed);
        // Explicit lengths keep the embedded zero bytes, which would otherwise end the literals.
        const std::string pe("MZ\0\0", 4), signature("PE\0\0", 4), offset("\x40\0\0\0", 4);
        std::copy(pe.begin(), pe.end(), v.begin());
        // The 32-bit little-endian field at 0x3C holds 0x40, the offset where the PE signature is
        // then written.
        std::copy(offset.begin(), offset.end(), v.begin() + 0x3C);
        std::copy(signature.begin(), signature.end(), v.begin() + 0x40);
        // The description is stored as UTF-16LE, one ASCII byte followed by a zero byte; its 29
        // characters take 58 bytes, from 0x100 to 0x13A, so n must be larger than 0x13A.
        size_t at = 0x100;
        for (char c : std::string("ZRK self-combining split file")) {
            v[at++] = c;
            v[at++] = 0;
        }
        return v;
    }
    static void writeBytes(const fs::path& p, const std::vector<char>& v) {
        std::ofstream f(p, std::ios::binary);
        f.write(v.data(), std::streamsize(v.size()));
    }
    static std::vector<char> readBytes(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(f), {});
    }

    Result run(const std::vector<std::string>& args, const std::string& input = "") {
        return runTool(ZRK_TOOL_PATH, args, input);
    }
    // Runs through the shell with all three standard streams redirected to files in the scratch
    // folder, which each run overwrites. The input is written first, so an empty input gives the
    // tool an immediate end of file.
    Result runTool(const std::string& tool, const std::vector<std::string>& args, const std::string& input = "") {
        std::string command = quote(tool);
        for (const std::string& a : args) command += " " + quote(a);
        const fs::path out = dir_ / "stdout", err = dir_ / "stderr", in = dir_ / "stdin";
        std::ofstream(in) << input;
        command += " <" + quote(in.string()) + " >" + quote(out.string()) + " 2>" + quote(err.string());
        const int status = std::system(command.c_str());
        Result r;
        // std::system returns a wait status here; it is -1 unless the tool exited normally.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readText(out);
        r.err = readText(err);
        return r;
    }

    // Splits in/<name> holding `data` into arc/ with extra options.
    Result split(const std::string& name, const std::vector<char>& data, std::vector<std::string> options) {
        writeBytes(dir_ / "in" / name, data);
        std::vector<std::string> args{"split", (dir_ / "in" / name).string(), "-o", (dir_ / "arc").string(), "--stub",
                                      stub_.string()};
        args.insert(args.end(), options.begin(), options.end());
        return run(args);
    }
    // Counts only .zrd volumes, not the executable, and only at the top of arc/.
    size_t volumeCount() const {
        size_t n = 0;
        for (const auto& e : fs::directory_iterator(dir_ / "arc")) n += e.path().extension() == ".zrd";
        return n;
    }
    std::string path(const std::string& rel) const { return (dir_ / rel).string(); }
    // Counts newline characters, so a one-line message ending in a newline counts 1.
    static size_t lineCount(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

    zrk::testing::ScratchFolder scratch_;
    // dir_ is initialised from scratch_, so scratch_ must stay declared above it.
    const fs::path dir_ = scratch_.host();
    // Set in SetUp; ZrkTool tests may rewrite the stub file it names.
    fs::path stub_;
};

TEST_F(ZrkTool, RoundTripsPlainAndEncrypted) {
    const auto data = bytes(100000, 1);
    ASSERT_EQ(split("data.bin", data, {"-s", "30000"}).code, 0);
    // Three volumes of at most 30,000 bytes each cannot hold 100,000 bytes, hence 4.
    EXPECT_EQ(volumeCount(), 4u);
    // The executable is the stub followed by the payload.
    const auto exe = readBytes(dir_ / "arc" / "data.exe");
    ASSERT_GT(exe.size(), 3000u);
    // The first 3000 bytes of the executable are exactly the stub written in SetUp.
    EXPECT_TRUE(std::equal(exe.begin(), exe.begin() + 3000, stubBytes(3000, 7).begin()));
    Result r = run({"join", path("arc/data.exe"), "-o", path("out")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readBytes(dir_ / "out" / "data.bin"), data);

    // Password from a file; the wrong one and none at all are refused.
    fs::remove_all(dir_ / "arc");
    fs::remove_all(dir_ / "out");
    // Only the first line is the password; the second line is there to show that it is ignored.
    std::ofstream(dir_ / "pw") << "s3cret words\nignored second line\n";
    std::ofstream(dir_ / "bad") << "wrong\n";
    ASSERT_EQ(split("data.bin", data, {"-n", "3", "--password-file", path("pw")}).code, 0);
    EXPECT_EQ(volumeCount(), 3u);
    r = run({"join", path("arc/data.exe"), "-o", path("out"), "--password-file", path("bad")});
    // A wrong password exits with 1 and one line that names the archive, and no output file is
    // left.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("wrong password"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("data.exe"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out" / "data.bin"));
    // An encrypted archive given no password at all is refused with a reason that says so.
    r = run({"join", path("arc/data.exe"), "-o", path("out")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("encrypted"), std::string::npos) << r.err;
    r = run({"join", path("arc/data.exe"), "-o", path("out"), "--password-file", path("pw")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readBytes(dir_ / "out" / "data.bin"), data);
}

TEST_F(ZrkTool, RoundTripsKeyFileAndPromptedPassword) {
    const auto data = bytes(50000, 2);
    writeBytes(dir_ / "key.jpg", bytes(70000, 3));
    writeBytes(dir_ / "other.jpg", bytes(70000, 4));
    // Two volumes of at most 20k cannot hold 50,000 bytes, so 3 are made.
    ASSERT_EQ(split("photo.raw", data, {"-s", "20k", "-k", path("key.jpg")}).code, 0);
    EXPECT_EQ(volumeCount(), 3u);
    // A wrong key file is reported with the same "wrong password" reason as a wrong password.
    Result r = run({"join", path("arc/photo.exe"), "-k", path("other.jpg"), "-o", path("o1")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("wrong password"), std::string::npos) << r.err;
    r = run({"join", path("arc/photo.exe"), "-k", path("key.jpg"), "-o", path("o1")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readBytes(dir_ / "o1" / "photo.raw"), data);

    // Prompted passwords come from standard input when it is no terminal, one line read
    // once even on split; the prompt's line is ended.
    fs::remove_all(dir_ / "arc");
    writeBytes(dir_ / "in" / "p.bin", data);
    const std::vector<std::string> splitArgs{"split", path("in/p.bin"), "-o", path("arc"), "--stub", stub_.string(),
                                             "-n", "2", "--password-prompt"};
    // With empty input the prompt's line is still ended before the reason is printed.
    r = run(splitArgs, "");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Password: \nzrk: no password was entered\n");
    // A non-ASCII password is read once, with no second prompt to confirm it.
    r = run(splitArgs, "pässword\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "Password: \n");
    r = run({"join", path("arc/p.exe"), "--password-prompt", "-o", path("o2")}, "pässword\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readBytes(dir_ / "o2" / "p.bin"), data);
}

TEST_F(ZrkTool, VolumeSizesWithUnitsOneAndManyVolumes) {
    // 3 MiB + 17 = 3,145,745 bytes: 3 volumes of 1 MiB hold at most 3,145,728, 17 too few, so 1MiB
    // gives 4; 1.5MiB gives 3, since 2 × 1,572,864 is also 3,145,728; with 100KiB, 30 volumes hold
    // at most 3,072,000, so 31 are needed.
    const auto data = bytes(3 * 1024 * 1024 + 17, 5);
    struct Case {
        const char* size;
        size_t volumes;
    } cases[] = {{"1MiB", 4}, {"1M", 4}, {"1.5MiB", 3}, {"10MiB", 1}, {"100KiB", 31}};
    for (const Case& c : cases) {
        fs::remove_all(dir_ / "arc");
        fs::remove_all(dir_ / "out");
        ASSERT_EQ(split("big.dat", data, {"-s", c.size}).code, 0) << c.size;
        EXPECT_EQ(volumeCount(), c.volumes) << c.size;
        Result r = run({"join", path("arc/big.exe"), "-o", path("out")});
        ASSERT_EQ(r.code, 0) << c.size << r.err;
        EXPECT_EQ(readBytes(dir_ / "out" / "big.dat"), data) << c.size;
    }
    // Output goes to the exe's folder by default.
    fs::remove(dir_ / "in" / "big.dat");
    fs::copy(dir_ / "arc", dir_ / "copy");
    ASSERT_EQ(run({"join", path("copy/big.exe")}).code, 0);
    EXPECT_EQ(readBytes(dir_ / "copy" / "big.dat"), data);
}

TEST_F(ZrkTool, JoinRefusesToOverwriteWithoutForce) {
    const auto data = bytes(10000, 6);
    ASSERT_EQ(split("f.txt", data, {"-n", "2"}).code, 0);
    // The file is put where a join with no -o writes, beside the executable.
    writeBytes(dir_ / "arc" / "f.txt", {'k', 'e', 'e', 'p'});
    Result r = run({"join", path("arc/f.exe")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(lineCount(r.err), 1u);
    EXPECT_NE(r.err.find("f.txt: already exists"), std::string::npos) << r.err;
    EXPECT_EQ(readBytes(dir_ / "arc" / "f.txt"), (std::vector<char>{'k', 'e', 'e', 'p'}));
    r = run({"join", path("arc/f.exe"), "--force"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readBytes(dir_ / "arc" / "f.txt"), data);
    // split too: an existing archive is kept unless --force is given.
    r = split("f.txt", data, {"-n", "2"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("already exists"), std::string::npos) << r.err;
    EXPECT_EQ(split("f.txt", data, {"-n", "2", "--force"}).code, 0);
}

TEST_F(ZrkTool, JoinRefusesTargetsItWouldLoseAndRemovesTheFoldersOfAFailedJoin) {
    // The stored name is the program's own: even --force must not put the file over it.
    const auto data = bytes(10000, 8);
    // Splitting a file named f.exe makes an archive program that is also named f.exe, the same
    // path the join would write to.
    ASSERT_EQ(split("f.exe", data, {"-n", "2"}).code, 0);
    const auto program = readBytes(dir_ / "arc" / "f.exe");
    Result r = run({"join", path("arc/f.exe"), "--force"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("f.exe: is a file of the archive itself"), std::string::npos) << r.err;
    EXPECT_EQ(readBytes(dir_ / "arc" / "f.exe"), program);

    writeBytes(dir_ / "file", {'x'});
    // -o names an existing regular file.
    r = run({"join", path("arc/f.exe"), "-o", path("file")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("file: is not a folder"), std::string::npos) << r.err;

    fs::remove(dir_ / "arc" / "f.002.zrd");
    // The join fails on the missing volume; the folders new and new/deeper, made for this join,
    // must not be left behind.
    r = run({"join", path("arc/f.exe"), "-o", path("new/deeper")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("volume 2/2 is missing"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "new"));
}

TEST_F(ZrkTool, SplitNeverOverwritesItsInputOrStub) {
    // setup.exe -> setup.exe would destroy the file while it is being read.
    writeBytes(dir_ / "arc" / "setup.exe", bytes(5000, 8));
    Result r = run({"split", path("arc/setup.exe"), "-n", "2", "--stub", stub_.string(), "--force"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("overwrite the input"), std::string::npos) << r.err;
    EXPECT_EQ(readBytes(dir_ / "arc" / "setup.exe"), bytes(5000, 8));
    // With another output folder the same input splits without complaint.
    r = run({"split", path("arc/setup.exe"), "-n", "2", "--stub", stub_.string(), "-o", path("x")});
    EXPECT_EQ(r.code, 0) << r.err;
    // A missing stub is named.
    r = run({"split", path("arc/setup.exe"), "-n", "2", "--stub", path("nostub.exe"), "-o", path("y")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("nostub.exe"), std::string::npos) << r.err;
}

TEST_F(ZrkTool, MissingAndCorruptedVolumes) {
    const auto data = bytes(90000, 9);
    ASSERT_EQ(split("d.bin", data, {"-n", "3"}).code, 0);
    Result r = run({"info", path("arc/d.exe")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("file name:  d.bin"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("90,000 bytes"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("volumes:    3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("encrypted:  no"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("all volumes present"), std::string::npos) << r.out;
    r = run({"verify", path("arc/d.exe")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("all 3 volumes sound"), std::string::npos) << r.out;
    // A volume names its place and finds the others; a candidate that cannot be read
    // is named and changes nothing.
    fs::create_symlink(dir_ / "nowhere", dir_ / "arc" / "dangling.zrd");
    // info also accepts a single volume and finds the archive's other volumes from it.
    r = run({"info", path("arc/d.002.zrd")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("volume 2 of 3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("unreadable  dangling.zrd"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("all volumes present"), std::string::npos) << r.out;
    fs::remove(dir_ / "arc" / "dangling.zrd");

    // Corrupt one byte in the middle of volume 2's data.
    {
        std::fstream f(dir_ / "arc" / "d.002.zrd", std::ios::in | std::ios::out | std::ios::binary);
        // A file stream keeps one position for reading and writing, so after the read it is set
        // back to 20000 before the changed byte is written.
        f.seekp(20000);
        char c = 0;
        f.read(&c, 1);
        f.seekp(20000);
        // Flipping bit 0x40 changes the byte whatever its value.
        c = char(c ^ 0x40);
        f.write(&c, 1);
    }
    r = run({"verify", path("arc/d.exe")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("d.002.zrd: CRC error"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("2/3  DAMAGED"), std::string::npos) << r.out;
    r = run({"join", path("arc/d.exe"), "-o", path("out")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("d.002.zrd: CRC error"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out" / "d.bin"));
    EXPECT_FALSE(fs::exists(dir_ / "out"));  // made for this join, so gone with it

    // Volume 2 is still damaged, so verify counts 2 volumes with problems once volume 3 is gone.
    fs::remove(dir_ / "arc" / "d.003.zrd");
    r = run({"info", path("arc/d.exe")});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("3/3  missing"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 of 3 volumes missing"), std::string::npos) << r.out;
    r = run({"verify", path("arc/d.exe")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("3/3  MISSING"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("(2 volumes have problems)"), std::string::npos) << r.err;
    r = run({"join", path("arc/d.exe"), "-o", path("out")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("volume 3/3 is missing"), std::string::npos) << r.err;

    // Not an archive at all.
    r = run({"info", stub_.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("stub.exe: not a ZRK archive"), std::string::npos) << r.err;
}

TEST_F(ZrkTool, RecoveryFilesRepairWithoutTheKey) {
    std::ofstream(dir_ / "pw") << "pw\n";
    const auto data = bytes(400000, 21);
    // Runs the same steps on a plain and on an encrypted archive; SCOPED_TRACE labels which
    // failed.
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        fs::remove_all(dir_ / "arc");
        fs::remove_all(dir_ / "out");
        std::vector<std::string> options{"-n", "4", "--recovery", "2"};
        if (encrypted) options.insert(options.end(), {"--password-file", path("pw")});
        Result r = split("r.bin", data, options);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("4 volumes and 2 recovery files"), std::string::npos) << r.out;
        // The sound volume 3 is kept to compare against after repair.
        const auto volume3 = readBytes(dir_ / "arc" / "r.003.zrd");
        fs::remove(dir_ / "arc" / "r.002.zrd");
        auto damaged = volume3;
        // Volume 2 is gone and volume 3 has two changed bytes: two bad volumes, exactly as many as
        // the 2 recovery files can make up.
        damaged[1000] ^= 1;
        damaged[80000] ^= 1;
        writeBytes(dir_ / "arc" / "r.003.zrd", damaged);
        std::vector<std::string> join{"join", path("arc/r.exe"), "-o", path("out")};
        if (encrypted) join.insert(join.end(), {"--password-file", path("pw")});

        // A join repairs on the fly; nothing is written beside the volumes, and nothing
        // of the repair stays beside the rebuilt file.
        r = run(join);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("repaired volumes 2/4, 3/4 from the recovery files"), std::string::npos) << r.out;
        EXPECT_EQ(readBytes(dir_ / "out" / "r.bin"), data);
        EXPECT_FALSE(fs::exists(dir_ / "arc" / "r.002.zrd"));
        // The join repairs in memory only: volume 2 stays missing, volume 3 stays damaged, and
        // out/ holds just the rebuilt file.
        EXPECT_EQ(readBytes(dir_ / "arc" / "r.003.zrd"), damaged);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()), 1);
        fs::remove_all(dir_ / "out");

        r = run({"verify", path("arc/r.exe")});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find("volume 2/4  missing"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("r.003.zrd: damaged slices 1, 2"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("can be repaired with the 2 recovery files present"), std::string::npos) << r.out;
        r = run({"repair", path("arc/r.exe")});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("rebuilt " + path("arc/r.002.zrd")), std::string::npos) << r.out;
        // repair writes the missing volume again and puts volume 3 back byte for byte.
        EXPECT_EQ(readBytes(dir_ / "arc" / "r.003.zrd"), volume3);
        r = run(join);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(readBytes(dir_ / "out" / "r.bin"), data);

        // Volume 3 was repaired above, so removing these three leaves 3 bad volumes against 2
        // recovery files.
        for (const char* name : {"r.001.zrd", "r.002.zrd", "r.004.zrd"}) fs::remove(dir_ / "arc" / name);
        const std::string verdict = "3 volumes are missing or damaged; the 2 recovery files present can repair at most 2";
        r = run({"verify", path("arc/r.exe")});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find(verdict), std::string::npos) << r.out;
        r = run({"repair", path("arc/r.exe")});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(verdict), std::string::npos) << r.err;
        // out/ is removed so the join fails on the recovery limit and not because out/r.bin
        // already exists.
        fs::remove_all(dir_ / "out");
        r = run(join);
        EXPECT_EQ(r.code, 1);
        // The join's wording joins the two clauses with ", and" where verify and repair use a
        // semicolon.
        EXPECT_NE(r.err.find("3 volumes are missing or damaged, and the 2 recovery files present can repair at most 2"),
                  std::string::npos)
            << r.err;
    }
    // Beyond 256 files the code works on 16-bit words; the field holds 65,536 files in all.
    // The tool starts under a soft limit of 64 open files, fewer than it keeps open here.
    fs::remove_all(dir_ / "arc");
    fs::remove_all(dir_ / "out");
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit saved = limit;
    // The soft limit becomes 64, or the hard limit if that is lower; the shell and the tool that
    // std::system starts inherit it.
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 64);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    // Puts the old limit back when the test ends, an ASSERT's early return included.
    zrk::ScopeExit restoreLimit([&] { setrlimit(RLIMIT_NOFILE, &saved); });
    const auto many = bytes(300 * 1000, 22);
    // 300,000 bytes in 300 volumes of 1,000 bytes each, plus 3 recovery files: 303 files, more
    // than 256.
    Result r = split("many.bin", many, {"-n", "300", "--recovery", "3"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The first, a middle and the last volume are removed, three in all, as many as the recovery
    // files.
    for (const char* name : {"many.001.zrd", "many.150.zrd", "many.300.zrd"}) fs::remove(dir_ / "arc" / name);
    r = run({"join", path("arc/many.exe"), "-o", path("out")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("repaired volumes 1/300, 150/300, 300/300"), std::string::npos) << r.out;
    EXPECT_EQ(readBytes(dir_ / "out" / "many.bin"), many);
    // 65,535 volumes and 2 recovery files make 65,537 files, one more than the field can count;
    // --force is given because the count is past 10,000.
    r = split("most.bin", bytes(70000, 23), {"-n", "65535", "--recovery", "2", "--force"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("more than the 65,536 files a recovery set can have"), std::string::npos) << r.err;
}

TEST_F(ZrkTool, CutShortVolumeIsNamed) {
    std::ofstream(dir_ / "pw") << "pw\n";
    ASSERT_EQ(split("c.bin", bytes(60000, 13), {"-n", "3", "--password-file", path("pw")}).code, 0);
    // Volume 2 is cut to 5,000 bytes, shorter than it was written.
    fs::resize_file(dir_ / "arc" / "c.002.zrd", 5000);
    const std::vector<std::string> verify{"verify", path("arc/c.exe"), "--password-file", path("pw")};
    const std::vector<std::string> join{"join", path("arc/c.exe"), "--password-file", path("pw"), "-o", path("out")};
    // Verify and join must both name the cut volume in a single line.
    for (const auto& command : {verify, join}) {
        const Result r = run(command);
        EXPECT_EQ(r.code, 1) << command[0];
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find("c.002.zrd: "), std::string::npos) << command[0] << ": " << r.err;
    }
    EXPECT_FALSE(fs::exists(dir_ / "out" / "c.bin"));
}

TEST_F(ZrkTool, PasswordFileLineEndingsAndByteOrderMark) {
    // The same password written by different editors opens the same archive.
    std::ofstream(dir_ / "unix") << "pass word\n";
    // A UTF-8 byte-order mark and CRLF line ends; the second line is not part of the password.
    std::ofstream(dir_ / "dos") << "\xEF\xBB\xBFpass word\r\nnext\r\n";
    std::ofstream(dir_ / "bare") << "pass word";
    // A Windows editor's "Unicode": UTF-16 little-endian with a byte-order mark.
    std::ofstream(dir_ / "utf16") << std::string("\xFF\xFEp\0a\0s\0s\0 \0w\0o\0r\0d\0\r\0\n\0", 22);
    // The first line is empty, so the file is refused even though a later line has text.
    std::ofstream(dir_ / "empty") << "\nnot this\n";
    ASSERT_EQ(split("w.bin", bytes(5000, 14), {"-n", "2", "--password-file", path("unix")}).code, 0);
    for (const char* file : {"dos", "bare", "utf16"}) {
        fs::remove_all(dir_ / "out");
        const Result r = run({"join", path("arc/w.exe"), "-o", path("out"), "--password-file", path(file)});
        EXPECT_EQ(r.code, 0) << file << ": " << r.err;
    }
    Result r = run({"join", path("arc/w.exe"), "-o", path("o2"), "--password-file", path("empty")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("empty"), std::string::npos) << r.err;
    r = run({"join", path("arc/w.exe"), "-o", path("o2"), "--password-file", path("none")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("none: cannot read"), std::string::npos) << r.err;
}

TEST_F(ZrkTool, ProgressBarOnlyOnATerminal) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) to give a terminal";
    writeBytes(dir_ / "in" / "t.bin", bytes(200000, 15));
    // script(1) runs the tool on a pseudo-terminal and records what it drew.
    const std::string inner = quote(ZRK_TOOL_PATH) + " split " + quote(path("in/t.bin")) + " -n 2 --stub " +
                              quote(stub_.string()) + " -o " + quote(path("tty"));
    // -q keeps script's own messages out, -e gives back the tool's exit status, and -c names the
    // command; what it drew goes to the typescript file.
    const std::string command = "script -qec " + quote(inner) + " " + quote(path("typescript")) + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string drawn = readText(dir_ / "typescript");
    EXPECT_NE(drawn.find("100%"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("MB/s"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("left"), std::string::npos) << drawn;
    // Redirected: not a trace of it.
    const Result r = run({"split", path("in/t.bin"), "-n", "2", "--stub", stub_.string(), "-o", path("file")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
}

TEST_F(ZrkTool, EncryptedInfoAndVerifyNeedTheKey) {
    std::ofstream(dir_ / "pw") << "pw\n";
    ASSERT_EQ(split("e.bin", bytes(40000, 10), {"-n", "2", "--password-file", path("pw")}).code, 0);
    Result r = run({"info", path("arc/e.exe")});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("encrypted:  yes"), std::string::npos) << r.out;
    // Without the key, info shows that the archive is encrypted but not its file name.
    EXPECT_EQ(r.out.find("e.bin"), std::string::npos) << r.out;
    r = run({"info", path("arc/e.exe"), "--password-file", path("pw")});
    EXPECT_NE(r.out.find("file name:  e.bin"), std::string::npos) << r.out;
    EXPECT_EQ(run({"verify", path("arc/e.exe")}).code, 1);
    r = run({"verify", path("arc/e.exe"), "--password-file", path("pw")});
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(ZrkTool, UsageErrorsExitTwoWithOneLineAndWhereTheHelpIs) {
    writeBytes(dir_ / "in" / "u.bin", bytes(100, 11));
    const std::string in = path("in/u.bin"), stub = stub_.string();
    struct Case {
        std::vector<std::string> args;
        const char* reason;
        const char* help;
    } cases[] = {
        {{"split", in, "-s", "abc", "--stub", stub}, "--size: 'abc' is not a size", "zrk split"},
        {{"split", in, "-s", "0", "--stub", stub}, "--size: '0' is not a size", "zrk split"},
        {{"split", in, "-s", "1.5", "--stub", stub}, "--size: '1.5' is not a size", "zrk split"},
        {{"split", in, "-s", "12Q", "--stub", stub}, "--size: '12Q' is not a size", "zrk split"},
        {{"split", in, "-s", "-3M", "--stub", stub}, "--size: '-3M' is not a size", "zrk split"},
        {{"split", in, "-s", "99999999999999999999", "--stub", stub}, "--size: '99999999999999999999' is not a size", "zrk split"},
        {{"split", in, "--stub", stub}, "split needs -s SIZE or -n COUNT", "zrk split"},
        {{"split", in, "-s", "1k", "-n", "2"}, "--size and --count cannot be given together", "zrk split"},
        {{"split", in, "-n", "1000000"}, "--count: '1000000' is not a number of volumes from 1 to 999,999", "zrk split"},
        {{"split", in, "-n", "2", "--lang", "fr"}, "--lang: 'fr' is not a language of the wizard (ja, en)", "zrk split"},
        {{"split", in, "-n", "2", "--arch", "arm"}, "--arch: 'arm' is not an architecture of the combining program (x86, x64)", "zrk split"},
        {{"split", in, "-n", "2", "--arch", "x64", "--stub", stub}, "--stub and --arch cannot be given together", "zrk split"},
        {{"split", in, "-n", "2", "--bogus"}, "unknown option --bogus", "zrk split"},
        {{"split"}, "FILE is missing", "zrk split"},
        {{"split", in, "-s"}, "--size needs a value (SIZE)", "zrk split"},
        {{"join", "x.exe", "--password-prompt", "-k", "key"}, "--password-prompt and --key-file cannot be given together", "zrk join"},
        {{"join", "a.exe", "b", "c"}, "unexpected argument 'b'", "zrk join"},
        {{"verify", "x.exe", "--password-file"}, "--password-file needs a value (F)", "zrk verify"},
        {{"frobnicate"}, "'frobnicate' is not a command (split, join, info, verify or repair)", "zrk"},
        {{}, "no command given", "zrk"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.reason;
        // rfind with position 0 matches only at the start, so this checks the first line begins
        // with "zrk: " and the reason.
        EXPECT_EQ(r.err.rfind(std::string("zrk: ") + c.reason, 0), 0u) << r.err;
        EXPECT_NE(r.err.find(std::string("\nTry '") + c.help + " --help' for more information.\n"), std::string::npos)
            << r.err;
        // Exactly two lines: the reason and where the help is.
        EXPECT_EQ(lineCount(r.err), 2u) << r.err;
    }
    // None of the refused commands wrote an archive.
    EXPECT_FALSE(fs::exists(dir_ / "in" / "u.exe"));
    Result version = run({"--version"});
    EXPECT_EQ(version.code, 0);
    // The version macro is joined to the literals at compile time.
    EXPECT_EQ(version.out, "zrk " ZRK_PROJECT_VERSION "\n");
}

// Each command's help fits an 80-column terminal, names each option's value once and
// says in words which options exclude each other.
TEST_F(ZrkTool, HelpFitsATerminal) {
    // The empty command asks for the top-level help.
    for (const char* command : {"", "split", "join", "info", "verify", "repair"}) {
        std::vector<std::string> args{"--help"};
        if (*command) args.insert(args.begin(), command);
        const Result help = run(args);
        EXPECT_EQ(help.code, 0) << command;
        std::istringstream lines(help.out);
        std::string line, words;
        while (std::getline(lines, line)) {
            EXPECT_LE(line.size(), 79u) << command << ": " << line;
            std::istringstream split(line);
            // Words are joined with single spaces, so a phrase wrapped over two lines is still
            // found whole below.
            for (std::string word; split >> word;) words += " " + word;
        }
        for (const char* marking : {"REQUIRED", "Excludes", " TEXT"})
            EXPECT_EQ(words.find(marking), std::string::npos) << command << ": " << marking;
        if (std::string(command) == "split") {
            EXPECT_NE(words.find("powers of 1024"), std::string::npos);
            EXPECT_NE(words.find("COUNT Number of volumes (not together with --size)"), std::string::npos);
        }
    }
}

// Without --stub the program is looked for beside the tool (the Windows zip), then in
// ../share/zrk (an installed package), the x64 one under x64/ in both; a missing one
// names every place looked at.
TEST_F(ZrkTool, StubFoundBesideTheToolOrInItsDataFolder) {
    // Two layouts: zip/ has the tool alone in one folder, prefix/ has bin/zrk next to share/zrk.
    const fs::path zip = dir_ / "zip", prefix = dir_ / "prefix";
    for (const fs::path& bin : {zip, prefix / "bin"}) {
        fs::create_directories(bin);
        fs::copy_file(ZRK_TOOL_PATH, bin / "zrk");
    }
    fs::create_directories(prefix / "share" / "zrk");
    writeBytes(dir_ / "in" / "s.bin", bytes(5000, 13));
    // No --stub is given, so the tool must find the program itself; arc/ is cleared before each
    // run.
    auto splitWith = [&](const fs::path& tool, std::vector<std::string> more = {}) {
        fs::remove_all(dir_ / "arc");
        std::vector<std::string> args{"split", path("in/s.bin"), "-n", "2", "-o", path("arc")};
        args.insert(args.end(), more.begin(), more.end());
        return runTool(tool.string(), args);
    };
    auto startsWith = [&](const std::vector<char>& stub) {
        const auto exe = readBytes(dir_ / "arc" / "s.exe");
        // The executable must be strictly longer than the stub and begin with it.
        return exe.size() > stub.size() && std::equal(stub.begin(), stub.end(), exe.begin());
    };

    // No program in any place: one line naming both places looked at, and no executable made.
    Result r = splitWith(prefix / "bin" / "zrk");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
    for (const fs::path& place :
         {prefix / "bin" / "zrkcombine.exe", prefix / "share" / "zrk" / "zrkcombine.exe"})
        EXPECT_NE(r.err.find(place.lexically_normal().string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("give its path with --stub"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "arc" / "s.exe"));

    // The two stubs have different sizes and seeds, so the bytes show which one was taken.
    const auto packaged = stubBytes(4000, 21), beside = stubBytes(4500, 22);
    writeBytes(prefix / "share" / "zrk" / "zrkcombine.exe", packaged);
    ASSERT_EQ(splitWith(prefix / "bin" / "zrk").code, 0);
    EXPECT_TRUE(startsWith(packaged));
    // With a program both in share/zrk and beside the tool, the one beside the tool is used.
    writeBytes(prefix / "bin" / "zrkcombine.exe", beside);
    ASSERT_EQ(splitWith(prefix / "bin" / "zrk").code, 0);
    EXPECT_TRUE(startsWith(beside));
    writeBytes(zip / "zrkcombine.exe", beside);
    ASSERT_EQ(splitWith(zip / "zrk").code, 0);
    EXPECT_TRUE(startsWith(beside));

    r = splitWith(prefix / "bin" / "zrk", {"--arch", "x64"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("the x64 combining program x64/zrkcombine.exe was not found"), std::string::npos) << r.err;
    for (const fs::path& place :
         {prefix / "bin" / "x64" / "zrkcombine.exe", prefix / "share" / "zrk" / "x64" / "zrkcombine.exe"})
        EXPECT_NE(r.err.find(place.lexically_normal().string()), std::string::npos) << r.err;
    const auto packaged64 = stubBytes(4200, 23), beside64 = stubBytes(4700, 24);
    fs::create_directories(prefix / "share" / "zrk" / "x64");
    writeBytes(prefix / "share" / "zrk" / "x64" / "zrkcombine.exe", packaged64);
    ASSERT_EQ(splitWith(prefix / "bin" / "zrk", {"--arch", "x64"}).code, 0);
    EXPECT_TRUE(startsWith(packaged64));
    // --arch x86 keeps using the program outside x64/.
    ASSERT_EQ(splitWith(prefix / "bin" / "zrk", {"--arch", "x86"}).code, 0);
    EXPECT_TRUE(startsWith(beside));
    fs::create_directories(zip / "x64");
    writeBytes(zip / "x64" / "zrkcombine.exe", beside64);
    ASSERT_EQ(splitWith(zip / "zrk", {"--arch", "x64"}).code, 0);
    EXPECT_TRUE(startsWith(beside64));
}

// -s 100 meant as megabytes makes a volume of every hundred bytes, -n 100000 is as
// likely a slip: past 10,000 volumes split asks for --force.
TEST_F(ZrkTool, ManyVolumesNeedForce) {
    // The smallest volume holds 16 bytes of data.
    const auto data = bytes(10001 * 16, 14);
    // The size of a volume file that holds 16 bytes of data, as the tool computes it.
    const std::string smallest = std::to_string(zrk::volumeFileSize(5, 16));
    struct Case {
        std::vector<std::string> options;
        const char* refusal;
    } cases[] = {
        {{"-s", smallest}, "that makes 10,001 volumes; give a larger -s, or --force to make them all"},
        {{"-n", "10001"}, "that makes 10,001 volumes; give a smaller -n, or --force to make them all"}};
    for (const Case& c : cases) {
        Result r = split("m.bin", data, c.options);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
        // A refused split leaves arc/ empty.
        EXPECT_TRUE(fs::is_empty(dir_ / "arc"));
    }
    // Each volume is put on the disk on its own: one such split takes seconds.
    ASSERT_EQ(split("m.bin", data, {"-n", "10001", "--force"}).code, 0);
    EXPECT_EQ(volumeCount(), 10001u);
    fs::remove_all(dir_ / "arc");
    // Below the smallest volume nothing fits.
    const std::string tooSmall = std::to_string(zrk::volumeFileSize(5, 0));
    const Result r = split("m.bin", data, {"-s", tooSmall});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("has no room for data; the smallest is " + smallest + " bytes"), std::string::npos)
        << r.err;
}

// What cannot make a sound archive is refused with the file and the reason, and
// nothing is written.
TEST_F(ZrkTool, SplitRefusesUnsoundInputs) {
    writeBytes(dir_ / "in" / "r.bin", bytes(1000, 17));
    writeBytes(dir_ / "empty.key", {});
    std::ofstream(dir_ / "text.exe") << "not a program\n";
    std::vector<char> foreign = stubBytes(3000, 18);
    // With the marker gone, the file is still a PE image but no longer the combining program.
    std::fill(foreign.begin() + 0x100, foreign.begin() + 0x200, 'x');  // no marker
    writeBytes(dir_ / "foreign.exe", foreign);
    const std::string in = path("in/r.bin"), stub = stub_.string();
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {{path("in"), "--stub", stub}, path("in") + ": is a folder, not a file"},
        {{in, "--stub", stub, "-k", path("in")}, path("in") + ": the key file is a folder"},
        {{in, "--stub", stub, "-k", path("nokey")}, path("nokey") + ": the key file does not exist"},
        {{in, "--stub", stub, "-k", path("empty.key")}, path("empty.key") + ": the key file is empty"},
        {{in, "--stub", path("text.exe")}, path("text.exe") + ": not a Windows program"},
        {{in, "--stub", path("foreign.exe")},
         path("foreign.exe") + ": a Windows program, but not the combining program"},
        {{in, "--stub", path("in")}, path("in") + ": is a folder, not the program"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"split"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Each case ends with -n 2 -o arc, so only the option under test differs.
        for (const char* more : {"-n", "2", "-o"}) args.push_back(more);
        args.push_back(path("arc"));
        const Result r = run(args);
        EXPECT_EQ(r.code, 1) << c.reason;
        // rfind with position 0 checks that the message begins with "zrk: " and the reason.
        EXPECT_EQ(r.err.rfind("zrk: " + c.reason, 0), 0u) << r.err;
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_TRUE(fs::is_empty(dir_ / "arc")) << c.reason;
    }
}

// The recipient's password is hidden as it is typed unless --show-password is given.
TEST_F(ZrkTool, WizardHidesThePasswordUnlessAsked) {
    for (const bool show : {false, true}) {
        fs::remove_all(dir_ / "arc");
        std::vector<std::string> options{"-n", "1"};
        if (show) options.push_back("--show-password");
        ASSERT_EQ(split("h.bin", bytes(100, 19), options).code, 0);
        zrk::PayloadSettings settings;
        zrk::MessageTable table;
        // The test expects 1 when the settings are read back from the executable.
        ASSERT_EQ(zrk::loadSettingsFromFile(path("arc/h.exe"), settings, table), 1);
        EXPECT_EQ(settings.maskPassword, show ? 0u : 1u);
    }
}

TEST_F(ZrkTool, EnglishPayloadCarriesTheEnglishTable) {
    ASSERT_EQ(split("l.bin", bytes(1000, 12), {"-n", "1", "--lang", "en"}).code, 0);
    const auto exe = readBytes(dir_ / "arc" / "l.exe");
    // The whole executable is searched as text, because the English table is stored in it as plain
    // bytes.
    const std::string text(exe.begin(), exe.end());
    EXPECT_NE(text.find("This program combines split files."), std::string::npos);
    EXPECT_NE(text.find("B&rowse..."), std::string::npos);
    fs::remove_all(dir_ / "arc");
    ASSERT_EQ(split("l.bin", bytes(1000, 12), {"-n", "1"}).code, 0);
    const auto ja = readBytes(dir_ / "arc" / "l.exe");
    // The default Japanese payload holds none of the English texts.
    EXPECT_EQ(std::string(ja.begin(), ja.end()).find("This program combines"), std::string::npos);
}

} // namespace

TEST_F(ZrkTool, StubMustLeaveTheArchiveDescriptionInTheFirstMebibyte) {
    const auto data = bytes(20000, 12);
    ASSERT_EQ(split("probe.bin", data, {"-n", "1"}).code, 0);
    // The settings container right behind the stub: its header's data size, plus the header.
    const auto probe = readBytes(dir_ / "arc" / "probe.exe");
    uint64_t settingsData = 0;
    // The header's 8-byte size at offset 8 is read little-endian: the loop starts at the last
    // byte, so the byte at offset 3015 ends up most significant.
    for (int i = 7; i >= 0; --i) settingsData = settingsData << 8 | uint8_t(probe[3000 + 8 + size_t(i)]);
    // The stub, the settings header, the settings data and another 32-byte header must fit in
    // 0x100000 bytes; with 500 bytes of settings data the largest stub would be 1,048,576 − 64 −
    // 500 = 1,048,012.
    const size_t largest = 0x100000 - 32 - 32 - size_t(settingsData);

    // The largest stub that leaves the archive description's header inside the window.
    writeBytes(stub_, stubBytes(largest, 7));
    ASSERT_EQ(split("fits.bin", data, {"-n", "2"}).code, 0);
    Result r = run({"join", path("arc/fits.exe"), "-o", path("out")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readBytes(dir_ / "out" / "fits.bin"), data);

    // One byte more, and the program would never find it: refused before anything is written.
    writeBytes(stub_, stubBytes(largest + 1, 7));
    r = split("large.bin", data, {"-n", "2"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("the stub program is too large"), std::string::npos) << r.err;
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
    // The refusal comes before anything is written: neither the executable nor a volume exists.
    EXPECT_FALSE(fs::exists(dir_ / "arc" / "large.exe"));
    EXPECT_FALSE(fs::exists(dir_ / "arc" / "large.001.zrd"));
    // The limit comes from the texts carried: the English ones take fewer bytes than the
    // Japanese (one byte a character against three), so with them the same stub fits.
    r = split("large.bin", data, {"-n", "2", "--lang", "en"});
    ASSERT_EQ(r.code, 0) << r.err;
    r = run({"join", path("arc/large.exe"), "-o", path("out")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readBytes(dir_ / "out" / "large.bin"), data);
}

// Ctrl-C: the tool is started on its own, SIGINT is sent once the file it writes has
// grown, and what is left on disk is checked.
class ZrkInterrupt : public ZrkTool {
protected:
    // The tool is started without a shell, so the pid is the tool's own and SIGINT goes to it
    // directly; stdout and stderr go to freshly truncated files, and stdin is inherited. Returns
    // -1 when the spawn fails.
    pid_t start(const std::vector<std::string>& args) {
        std::vector<std::string> argv{ZRK_TOOL_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        // The pointers refer into argv, which stays alive until posix_spawn has returned.
        for (std::string& a : argv) pointers.push_back(a.data());
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, (dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, (dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        const int error = posix_spawn(&pid, ZRK_TOOL_PATH, &files, nullptr, pointers.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        return error == 0 ? pid : -1;
    }
    // Waits until `grows` (or the largest file in it, when it is a folder) holds more
    // than a few blocks, then interrupts `signals` times. False when the tool ended first
    // (the input is too small for this machine).
    bool interruptWhenGrown(pid_t pid, const fs::path& grows, int signals = 1) {
        auto size = [&](std::error_code& error) {
            // Errors such as a file not yet created go into error, which the caller checks, and
            // count as not grown.
            if (!fs::is_directory(grows, error)) return fs::file_size(grows, error);
            uintmax_t largest = 0;
            for (const auto& entry : fs::directory_iterator(grows, error))
                largest = std::max(largest, entry.is_regular_file(error) ? entry.file_size(error) : 0);
            return largest;
        };
        // Up to 30,000 polls a millisecond apart, about 30 seconds or more, before the tool is
        // killed.
        for (int i = 0; i < 30000; ++i) {
            std::error_code error;
            // 16u << 20 is 16 MiB, 16,777,216 bytes.
            if (size(error) > (16u << 20) && !error) {
                for (int s = 0; s < signals; ++s) kill(pid, SIGINT);
                return true;
            }
            // A tool that has already ended is reaped here and reported as false.
            if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
            usleep(1000);
        }
        kill(pid, SIGKILL);
        return false;
    }
    // Tests expect 130 from an interrupted tool; -1 means it did not exit normally.
    Result finish(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        Result r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readText(dir_ / "stdout");
        r.err = readText(dir_ / "stderr");
        return r;
    }
    // A sparse input: large enough that each command runs for a while, cheap to make.
    fs::path sparseInput() {
        const fs::path input = dir_ / "in" / "big.img";
        std::ofstream(input, std::ios::binary).put('x');
        // 240u << 20 is 240 MiB; the bytes after the single 'x' read back as zeros.
        fs::resize_file(input, 240u << 20);
        return input;
    }
};

// An archive of the same name, replaced with --force: the interrupted split leaves it
// as it was, and nothing of its own.
TEST_F(ZrkInterrupt, SplitLeavesAnExistingArchiveAsItWas) {
    // The same file name as the sparse input, so the forced split below targets the same archive:
    // the executable and 3 volumes, 4 files.
    ASSERT_EQ(split("big.img", bytes(5000, 16), {"-n", "3"}).code, 0);
    std::map<fs::path, std::vector<char>> before;
    for (const auto& entry : fs::directory_iterator(dir_ / "arc"))
        before[entry.path()] = readBytes(entry.path());
    ASSERT_EQ(before.size(), 4u);
    const fs::path input = sparseInput();
    const pid_t pid =
        start({"split", input.string(), "-n", "3", "-o", path("arc"), "--stub", stub_.string(), "--force"});
    ASSERT_GT(pid, 0);
    // The folder's largest file must pass 16 MiB before the interrupt.
    ASSERT_TRUE(interruptWhenGrown(pid, dir_ / "arc"));
    const Result r = finish(pid);
    EXPECT_EQ(r.code, 130) << r.err;
    EXPECT_EQ(r.err,
              "zrk: interrupted; no file was written or replaced; " + input.string() + " is unchanged\n");
    std::map<fs::path, std::vector<char>> after;
    for (const auto& entry : fs::directory_iterator(dir_ / "arc"))
        after[entry.path()] = readBytes(entry.path());
    // The maps compare every path together with its bytes.
    EXPECT_TRUE(after == before);
    EXPECT_EQ(fs::file_size(input), 240u << 20);
}

TEST_F(ZrkInterrupt, JoinLeavesNoPartFileAndAnExistingTargetAsItWas) {
    // The sparse input is split into 2 volumes for the joins below.
    ASSERT_EQ(run({"split", sparseInput().string(), "-n", "2", "-o", path("arc"), "--stub", stub_.string()}).code, 0);
    const fs::path target = dir_ / "out" / "big.img", out = dir_ / "out";
    fs::create_directories(out);
    // True when out/ holds no file ending in .part.
    auto noPartFile = [&] {
        for (const auto& entry : fs::directory_iterator(out))
            if (entry.path().extension() == ".part") return false;
        return true;
    };

    // No file of that name yet: none afterwards either.
    pid_t pid = start({"join", path("arc/big.exe"), "-o", path("out")});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(interruptWhenGrown(pid, out));
    Result r = finish(pid);
    EXPECT_EQ(r.code, 130) << r.err;
    EXPECT_NE(r.err.find("the part file was removed; " + target.string() + " was not made"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_TRUE(noPartFile());
    EXPECT_FALSE(fs::exists(target));

    // --force over an older file: the older file stays until the new one is complete.
    writeBytes(target, {'o', 'l', 'd'});
    pid = start({"join", path("arc/big.exe"), "-o", path("out"), "--force"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(interruptWhenGrown(pid, out));
    r = finish(pid);
    EXPECT_EQ(r.code, 130) << r.err;
    EXPECT_NE(r.err.find(target.string() + " is unchanged"), std::string::npos) << r.err;
    EXPECT_TRUE(noPartFile());
    EXPECT_EQ(readBytes(target), (std::vector<char>{'o', 'l', 'd'}));

    // Two at once: either the first is handled in time, or the second ends the tool
    // there and then; the part file goes in both cases.
    pid = start({"join", path("arc/big.exe"), "-o", path("out"), "--force"});
    ASSERT_GT(pid, 0);
    // Two SIGINTs in quick succession.
    ASSERT_TRUE(interruptWhenGrown(pid, out, 2));
    r = finish(pid);
    EXPECT_EQ(r.code, 130) << r.err;
    EXPECT_TRUE(noPartFile());
    EXPECT_EQ(readBytes(target), (std::vector<char>{'o', 'l', 'd'}));

    // Not interrupted, the same command completes.
    r = run({"join", path("arc/big.exe"), "-o", path("out"), "--force"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The complete join writes all 240 MiB.
    EXPECT_EQ(fs::file_size(target), 240u << 20);
}
