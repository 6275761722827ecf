// The combine job's status table, the command-line split and the payload loader on
// program files with whole, partial, misplaced and missing payloads.
#include "archive/archive_writer.h"
#include "wizard/combine_job_win32.h"
#include "chunk/locate_chunk.h"
#include "app/payload_loader.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <map>

#include <string>
#include <vector>

namespace zrk {
namespace {

struct Row {
    uint32_t code;
    int text, caption;
    bool detail;
};

// Each row is checked three ways: findStatusMessage must know the code, its text and caption must
// match, and statusBoxText must add a line feed and the detail only for rows whose detail flag is
// true. For example, ARCERR_READ gives table[33] + "\nD:\\x.bin 2/3", while ARCERR_OPEN gives
// table[32] alone.
TEST(StatusTable, EveryCodeShowsItsTextCaptionAndDetail) {
    const Row rows[] = {
        {ARCNOTE_ENCRYPTED_ARCHIVE, 40, 21, false}, {ARCNOTE_ENCRYPTED, 40, 21, false},
        {ARCERR_OPEN, 32, 21, false},               {ARCERR_READ, 33, 31, true},
        {ARCERR_WRITE, 34, 31, true},               {ARCERR_CREATE_FOLDER, 39, 31, true},
        {ARCERR_NOT_FOUND, 35, 31, true},           {ARCERR_KEY_ARCHIVE, 41, 31, false},
        {ARCERR_KEY, 41, 31, false},                {ARCERR_CRC, 36, 31, true},
        {ARCERR_FORMAT_ARCHIVE, 43, 31, false},     {ARCERR_FORMAT, 38, 31, true},
        {ARCERR_VERSION, 42, 31, false},            {ARCERR_BROKEN, 37, 31, true},
        {ARCERR_ABNORMAL, 44, 31, true},            {ARCERR_CREATE, 34, 31, true},
    };
    // statusBoxText looks up the entry's text index in this table, so the expected strings come
    // from it too.
    const MessageTable table = MessageTable::builtin();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const auto entry = findStatusMessage(row.code);
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(size_t(entry->text), size_t(row.text));
        EXPECT_EQ(size_t(entry->caption), size_t(row.caption));
        const std::string shown = statusBoxText(table, *entry, "D:\\x.bin 2/3");
        EXPECT_EQ(shown, row.detail ? table[size_t(row.text)] + "\nD:\\x.bin 2/3" : table[size_t(row.text)]);
    }
}

// The codes cover zero, all bits set, and the value just above ARCERR_READ; none of them is in the
// table, so each must give an empty optional.
TEST(StatusTable, UnknownCodesShowNothing) {
    for (uint32_t code : {0u, 0x0C280C00u, 0xFFFFFFFFu, ARCERR_READ + 1})
        EXPECT_FALSE(findStatusMessage(code).has_value()) << code;
}

// Even with an empty detail, a code that carries one still ends in "\n". The second check pins the
// built-in CRC text word for word, so changing that text breaks this test.
TEST(StatusTable, AnEmptyDetailStillEndsInALineFeed) {
    const MessageTable table = MessageTable::builtin();
    EXPECT_EQ(statusBoxText(table, *findStatusMessage(ARCERR_WRITE), ""), table[kTextWriteError] + "\n");
    EXPECT_EQ(statusBoxText(table, *findStatusMessage(ARCERR_CRC), "v.zrd"), "ファイルのCRCエラー\nv.zrd");
}

// The cases cover a quoted program with spaces (inner double spaces in the arguments kept),
// leading blanks skipped, an unclosed quote taking the whole rest as the program, empty quotes,
// tabs as separators, and blank lines giving two empty parts.
TEST(CommandLine, ProgramNameIsSplitOffAndTheRestKept) {
    struct Case {
        const char* line;
        const char* program;
        const char* arguments;
    } cases[] = {
        {"\"C:\\My Files\\a b.exe\" -x  y", "C:\\My Files\\a b.exe", "-x  y"},
        {"  plain.exe   arg", "plain.exe", "arg"},
        {"\"C:\\unclosed quote\\a.exe arg", "C:\\unclosed quote\\a.exe arg", ""},
        {"\"\"rest", "", "rest"},
        {"a.exe\t\tnext", "a.exe", "next"},
        {"", "", ""},
        {"   ", "", ""},
        {"\"q.exe\"", "q.exe", ""},
    };
    for (const Case& c : cases) {
        const CommandLineParts parts = splitCommandLine(c.line);
        EXPECT_EQ(parts.program, c.program) << c.line;
        EXPECT_EQ(parts.arguments, c.arguments) << c.line;
    }
}

// Without a backslash the path comes back unchanged; a file in a drive root loses the backslash,
// giving "C:".
TEST(CommandLine, FolderOfPathCutsAtTheLastBackslash) {
    EXPECT_EQ(folderOfPath("C:\\dir\\sub\\p.exe"), "C:\\dir\\sub");
    EXPECT_EQ(folderOfPath("p.exe"), "p.exe");
    EXPECT_EQ(folderOfPath("C:\\p.exe"), "C:");
}

class PayloadLoader : public ::testing::Test {
protected:
    // A program file made by the archive writer behind a stand-in image of `imageSize` bytes.
    std::string makeProgram(uint64_t imageSize, bool encrypt) {
        // The stub's length sets how far into the written program the payload begins, which the
        // search-window tests below rely on.
        folder.write("stub.exe", std::string(size_t(imageSize), 'M'));
        folder.write("input.bin", std::string(5000, 'i'));
        ArchiveWriterOptions options;
        options.inputPath = folder.path("input.bin");
        options.stubPath = folder.path("stub.exe");
        options.outputFolder = folder.path();
        options.volumeCount = 2;
        options.encrypt = encrypt;
        options.password = encrypt ? "pw" : "";
        ArchiveWriter writer(options);
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value; the writer's error text is shown on failure.
        EXPECT_EQ(writer.write(), 1) << writer.error();
        return writer.executablePath();
    }
    // The bytes of a file the writer made in the folder.
    std::string bytesOf(const std::string& path) const {
        // The folder reads by name, so only the part after the last backslash is passed. If there
        // is none, rfind gives npos, npos + 1 wraps to 0, and the whole path is used.
        const std::vector<unsigned char> bytes = folder.read(path.substr(path.rfind('\\') + 1));
        return std::string(bytes.begin(), bytes.end());
    }

    testing::ScratchFolder folder;
};

TEST_F(PayloadLoader, LoadsSettingsTextsAndTheEncryptionFlagThroughOneOpenOfTheProgram) {
    // Counting opens per path shows whether loading the payload and later reading the archive name
    // reuse one open of the program.
    struct CountedOpens : FileSystem {
        std::unique_ptr<FileStream> open(const std::string& path, uint32_t mode) override {
            ++opens[path];
            return FileSystem::open(path, mode);
        }
        std::map<std::string, int> opens;
    };
    for (bool encrypt : {false, true}) {
        LoadedPayload payload;
        CountedOpens files;
        SplitArchive archive(files);
        const std::string program = makeProgram(70000, encrypt);
        ASSERT_EQ(loadPayloadFrom(archive, program, payload), 1);
        // The key check and the combine read the name through the same open.
        archive.setKey(encrypt ? Key::password("pw") : Key());
        EXPECT_EQ(archive.readArchiveInfo(program), "input.bin");
        // Exactly one open across both loadPayloadFrom and readArchiveInfo.
        EXPECT_EQ(files.opens[program], 1);
        EXPECT_EQ(payload.encrypted, encrypt ? 1u : 0u);
        EXPECT_EQ(payload.messages[kTextJobFailed], "結合処理に失敗しました。");
        // The writer always adds the extra texts.
        ASSERT_NE(payload.messages.extra(kTextAskReplaceFile), nullptr);
        EXPECT_EQ(*payload.messages.extra(kTextAskReplaceFile), builtinExtraMessages()[kTextAskReplaceFile]);
        EXPECT_EQ(payload.settings.clientWidth, PayloadSettings::builtin().clientWidth);
    }
}

TEST_F(PayloadLoader, MissingMisplacedOrPartialPayloadsFail) {
    const std::string program = makeProgram(1000, false);
    const std::string whole = bytesOf(program);
    LoadedPayload payload;
    SplitArchive reader;

    folder.write("bare.exe", std::string(1000, 'M'));
    EXPECT_EQ(loadPayloadFrom(reader, folder.path("bare.exe"), payload), 0);
    EXPECT_EQ(loadPayloadFrom(reader, folder.path("absent.exe"), payload), 0);

    // Settings only: the archive container is cut off.
    const uint64_t archive = locateChunk(program, "ZRKD");
    ASSERT_NE(archive, kChunkNotFound);
    folder.write("settings-only.exe", whole.substr(0, size_t(archive)));
    EXPECT_EQ(loadPayloadFrom(reader, folder.path("settings-only.exe"), payload), 0);

    // The settings header cut in half.
    const uint64_t settings = locateChunk(program, "ZRKS");
    // Forty bytes past the "ZRKS" start leaves its header incomplete.
    folder.write("cut.exe", whole.substr(0, size_t(settings) + 40));
    EXPECT_EQ(loadPayloadFrom(reader, folder.path("cut.exe"), payload), 0);

    // The same payload behind an image too large for the search window.
    folder.write("far.exe", std::string(size_t(kLocateWindow), 'M') + whole.substr(size_t(settings)));
    EXPECT_EQ(loadPayloadFrom(reader, folder.path("far.exe"), payload), 0);
}

TEST_F(PayloadLoader, APayloadJustInsideTheSearchWindowLoads) {
    const std::string program = makeProgram(1000, false);
    const std::string whole = bytesOf(program);
    const uint64_t settings = locateChunk(program, "ZRKS");
    const uint64_t archive = locateChunk(program, "ZRKD");
    ASSERT_NE(archive, kChunkNotFound);
    // Both containers are searched for: the archive's 32-byte header must end inside
    // the window, and one byte further it no longer does.
    const uint64_t last = kLocateWindow - 32 - (archive - settings);
    folder.write("near.exe", std::string(size_t(last), 'M') + whole.substr(size_t(settings)));
    folder.write("over.exe", std::string(size_t(last + 1), 'M') + whole.substr(size_t(settings)));
    LoadedPayload payload;
    SplitArchive reader;
    EXPECT_EQ(loadPayloadFrom(reader, folder.path("near.exe"), payload), 1);
    EXPECT_EQ(loadPayloadFrom(reader, folder.path("over.exe"), payload), 0);
}

} // namespace
} // namespace zrk
