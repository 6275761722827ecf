// The maker's parts that decide what is written: the plan and its names, the command
// line, the texts of both languages, the remembered choices, the check after writing,
// and a file dropped onto the window.
#include "maker/archive_check.h"
#include "maker/maker_flow.h"
#include "maker/maker_settings.h"
#include "maker/maker_texts.h"
#include "maker/maker_wizard.h"
#include "maker/split_plan.h"

#include "../archive/archive_test_support.h"
#include "../wizard/page_rules.h"
#include "archive/volume_sizes.h"
#include "english_messages.h"
#include "text/system_library_win32.h"
#include "text/utf.h"
#include "window/controls.h"
#include "wizard/wizard_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace zrk::maker {
namespace {

// One row of the plan table. The choice and file size go into planSplit; problem, count and
// recoveryFiles are what it must return.
struct PlanCase {
    const char* name;
    SizeChoice choice;
    uint64_t fileSize;
    PlanProblem problem;
    uint64_t count;
    uint32_t recoveryFiles = 0;
};

// Each helper sets its kind's own field and fills the fields of the other kinds with fixed values.
// A row therefore exercises only what its kind selects.
SizeChoice medium(const char* name) { return {SizeKind::Medium, name, "2", "700M", ""}; }
SizeChoice parts(const char* text, const char* recovery = "") { return {SizeKind::Parts, "dvd", text, "700M", recovery}; }
SizeChoice custom(const char* text) { return {SizeKind::Custom, "dvd", "2", text, ""}; }

// The share of recovery files rounds up: 10% of 11 volumes is 1.1, giving 2. In the "units" row, a
// file exactly three times 1.5 GiB still needs 4 volumes, because each volume also carries
// records; the "records alone fill it" row shows a 100-byte volume has no room left.
TEST(SplitPlan, CountsTheVolumesTheWriterMakes) {
    const PlanCase cases[] = {
        {"one DVD", medium("dvd"), 3000000, PlanProblem::None, 1},
        {"e-mail volumes below 25 MB", medium("email"), 150000000, PlanProblem::None, 7},
        {"an empty file", medium("cd"), 0, PlanProblem::None, 0},
        {"parts", parts("3"), 10, PlanProblem::None, 3},
        {"no parts", parts("0"), 10, PlanProblem::BadParts, 0},
        {"parts not a number", parts("3x"), 10, PlanProblem::BadParts, 0},
        {"more parts than names", parts("1000000"), 10, PlanProblem::BadParts, 0},
        {"units", custom("1.5GiB"), 3 * 1536ull * 1024 * 1024, PlanProblem::None, 4},
        {"not a size", custom("big"), 10, PlanProblem::BadSize, 0},
        {"records alone fill it", custom("100"), 10, PlanProblem::NoRoom, volumeFileSize(8, 1)},
        {"too many volumes", custom("2k"), 10000000000ull, PlanProblem::TooMany, 0},
        {"two recovery files", parts("10", "2"), 100, PlanProblem::None, 10, 2},
        {"a share of the volumes, rounded up", parts("11", "10%"), 100, PlanProblem::None, 11, 2},
        {"more files than a recovery set holds", parts("60000", "10%"), 100000, PlanProblem::TooManyForRecovery, 60000},
    };
    // Every row also expects the stem "film", even when the plan reports a problem.
    for (const PlanCase& c : cases) {
        const SplitPlan plan = planSplit("film.mkv", c.fileSize, c.choice);
        EXPECT_EQ(plan.problem, c.problem) << c.name;
        if (c.count) {
            EXPECT_EQ(plan.count, c.count) << c.name;
        }
        EXPECT_EQ(plan.stem, "film") << c.name;
        EXPECT_EQ(plan.recoveryFiles, c.recoveryFiles) << c.name;
    }
}

// With 2 volumes every name is listed. With 1200, only the program, the first two volumes and the
// last volume appear, joined by an ellipsis. archiveStem drops only the last extension, and a name
// that is only a leading-dot extension keeps it.
TEST(SplitPlan, PreviewNamesAllOrTheEnds) {
    EXPECT_EQ(namesPreview("a", 2), "a.exe, a.001.zrd, a.002.zrd");
    EXPECT_EQ(namesPreview("a", 1200), "a.exe, a.001.zrd, a.002.zrd … a.1200.zrd");
    EXPECT_EQ(archiveStem("archive.tar.gz"), "archive.tar");
    EXPECT_EQ(archiveStem(".profile"), ".profile");
}

// The oracle is the system's own parser of command lines.
std::vector<std::string> parsed(const std::string& line) {
    using Split = LPWSTR*(WINAPI*)(LPCWSTR, int*);
    // CommandLineToArgvW is looked up at run time in shell32, so the test's answers come from the
    // system parser rather than from code under test.
    const auto split = systemCall<Split>(loadSystemLibrary("shell32.dll"), "CommandLineToArgvW");
    EXPECT_NE(split, nullptr);
    int count = 0;
    // The converted wide string is a temporary that lives until the end of this full expression,
    // which covers the call.
    LPWSTR* arguments = split(reinterpret_cast<LPCWSTR>(utf8ToWide(line).c_str()), &count);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i)
        result.push_back(wideToUtf8(reinterpret_cast<const char16_t*>(arguments[i])));
    // CommandLineToArgvW returns one allocated block that the caller releases with LocalFree.
    LocalFree(arguments);
    return result;
}

// The quoted argument must come back as exactly the second element. The cases cover spaces, a
// trailing backslash (which must stay literal before a closing quote), embedded quotes, a percent
// sign and the empty string.
TEST(SplitCommandLine, EveryArgumentComesBackWhole) {
    for (const std::string argument : {"C:\\plain\\file.bin", "C:\\my files\\film 1.mkv", "C:\\a dir\\",
                                       "say \"hi\"", "100%", "C:\\trail\\\\", ""}) {
        const std::vector<std::string> back = parsed("zrk " + quoteArgument(argument));
        ASSERT_EQ(back.size(), 2u) << argument;
        EXPECT_EQ(back[1], argument);
    }
}

// Protection 1 becomes --password-prompt, so the password itself never reaches the line.
// Protection 2 with a key file becomes -k. Paths without spaces stay unquoted. With English, x64
// and recovery off, their flags are left out entirely.
TEST(SplitCommandLine, NamesEveryChoiceButThePassword) {
    CommandChoices choices;
    choices.input = "C:\\in\\my film.mkv";
    choices.outputFolder = "D:\\out";
    choices.size = custom("1.5 GiB");
    choices.protection = 1;
    choices.english = true;
    choices.x64 = true;
    choices.recovery = "10%";
    EXPECT_EQ(splitCommandLine(choices),
              "zrk split \"C:\\in\\my film.mkv\" -s \"1.5 GiB\" --password-prompt --lang en --arch x64 "
              "--recovery 10% -o D:\\out");
    choices.size = parts("4");
    choices.protection = 2;
    choices.keyFile = "C:\\k.jpg";
    choices.english = choices.x64 = false;
    choices.recovery.clear();
    EXPECT_EQ(splitCommandLine(choices), "zrk split \"C:\\in\\my film.mkv\" -n 4 -k C:\\k.jpg -o D:\\out");
}

// A text filled in with formatText must take the same values in both languages.
std::string placeholders(std::string_view text) {
    // Collects the character after each '%' in order, so "%s of %d" gives "sd" and "%%" gives "%".
    // A '%' in the last position is ignored because of the i + 1 bound.
    std::string found;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%') found += text[++i];
    return found;
}

// Every index must hold a non-empty text in both tables. The placeholders must match in order,
// since formatText receives the same values in either language.
TEST(MakerTexts, BothLanguagesHaveEveryTextWithTheSamePlaceholders) {
    for (size_t i = 0; i < kMakerTextCount; ++i) {
        EXPECT_FALSE(japaneseTexts()[i].empty()) << i;
        EXPECT_FALSE(englishTexts()[i].empty()) << i;
        EXPECT_EQ(placeholders(japaneseTexts()[i]), placeholders(englishTexts()[i])) << i;
    }
    for (const NamedVolumeSize& size : namedVolumeSizes()) {
        EXPECT_FALSE(mediumLabel(size.name, true).empty()) << size.name;
        EXPECT_FALSE(mediumLabel(size.name, false).empty()) << size.name;
    }
}

// Saves a full set of choices, including a password and a non-ASCII folder, then loads them into a
// fresh wizard. Everything returns except the password, which must be absent from the file's raw
// bytes as well.
TEST(MakerSettings, ChoicesComeBackAndNoPasswordIsKept) {
    testing::ScratchFolder folder;
    const std::string path = folder.path("sub\\zrkmaker.ini");
    MakerWizard made;
    made.size = custom("650M");
    made.protection = Protection::Password;
    made.password = made.passwordAgain = "very secret";
    made.englishWizard = true;
    made.x64 = true;
    made.outputFolder = "C:\\出力";
    made.verifyAfter = false;
    ASSERT_EQ(saveChoices(made, path), 1);

    MakerWizard loaded;
    loadChoices(loaded, path);
    EXPECT_EQ(loaded.size.kind, SizeKind::Custom);
    EXPECT_EQ(loaded.size.custom, "650M");
    EXPECT_EQ(loaded.protection, Protection::Password);
    EXPECT_EQ(loaded.password, "");
    EXPECT_TRUE(loaded.englishWizard);
    EXPECT_TRUE(loaded.x64);
    EXPECT_EQ(loaded.outputFolder, "C:\\出力");
    EXPECT_FALSE(loaded.verifyAfter);
    std::ifstream file(folder.host("sub/zrkmaker.ini"), std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(stored.find("very secret"), std::string::npos);

    // What it does not understand keeps the defaults.
    std::ofstream(folder.host("sub/zrkmaker.ini")) << "[maker]\nsize=huge\nmedium=floppy\nprotection=magic\n";
    // A fresh wizard shows the defaults the loader falls back to for values it does not recognise:
    // a medium of "dvd" and no protection.
    MakerWizard defaults;
    loadChoices(defaults, path);
    EXPECT_EQ(defaults.size.kind, SizeKind::Medium);
    EXPECT_EQ(defaults.size.medium, "dvd");
    EXPECT_EQ(defaults.protection, Protection::None);
}

// Each test starts from a 3-volume archive of 5000 patterned bytes protected by the password "pw".
class ArchiveCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ArchiveWriterOptions options =
            testing::writerOptions(source, out, "data.bin", testing::patternBytes(5000, 7));
        options.volumeCount = 3;
        options.password = "pw";
        ArchiveWriter writer(options);
        ASSERT_EQ(writer.write(), 1) << writer.error();
    }
    std::string check() {
        // Progress is ignored; an empty string from checkArchive means the archive passed.
        return checkArchive(out.path("archive.exe"), Key::password("pw"), [](uint64_t, uint64_t) {});
    }
    testing::ScratchFolder source, out;
};

TEST_F(ArchiveCheckTest, ASoundArchivePasses) { EXPECT_EQ(check(), ""); }

TEST_F(ArchiveCheckTest, DamagedOrMissingVolumesAndAWrongKeyFail) {
    // A wrong key must fail even on an intact archive, before any damage is done.
    EXPECT_NE(checkArchive(out.path("archive.exe"), Key::password("wrong"), [](uint64_t, uint64_t) {}), "");
    std::vector<unsigned char> volume = out.read("archive.002.zrd");
    // Flips one bit 20 bytes before the end of the second volume.
    volume[volume.size() - 20] ^= 1;
    out.write("archive.002.zrd", volume);
    EXPECT_NE(check(), "");
    std::filesystem::remove(out.host("archive.002.zrd"));
    // A removed volume is reported by its number and the total count.
    EXPECT_NE(check().find("volume 2 of 3 is missing"), std::string::npos) << check();
}

// Every page in both languages, with long texts in its fields, keeps the layout rules
// of the combining wizard's pages.
struct PageCase {
    const char* name;
    void (*build)(MakerWizard&);
};
// Pairs each page's name with the function that builds its controls on the wizard.
const PageCase kPages[] = {{"File", FilePage},     {"Size", SizePage},       {"Protection", ProtectionPage},
                           {"Folder", FolderPage}, {"Summary", SummaryPage}, {"Making", MakingPage},
                           {"Done", DonePage}};

// Each test takes a page and a bool, true meaning Japanese. All tests share one 520 by 300 window
// created for the whole suite.
class MakerPages : public ::testing::TestWithParam<std::tuple<PageCase, bool>> {
protected:
    static void SetUpTestSuite() {
        window = new Window;
        PayloadSettings settings = PayloadSettings::builtin();
        settings.clientWidth = 520;
        settings.clientHeight = 300;
        configureWizardWindow(*window, settings, nullptr);
        // The window is shown only if creation succeeded; SetUp then asserts that a handle exists.
        if (window->createNamed(GetModuleHandleA(nullptr), "maker pages test", SW_HIDE))
            ShowWindow(window->handle(), SW_SHOWNORMAL);
    }
    static void TearDownTestSuite() {
        DestroyWindow(window->handle());
        delete window;
    }
    // Fills the wizard with long paths, a large size and a key file, so the fields hold long texts
    // when fit is measured.
    void SetUp() override {
        ASSERT_NE(window->handle(), nullptr);
        const bool japanese = std::get<1>(GetParam());
        messages = japanese ? MessageTable::builtin() : tool::englishMessages();
        font = createWizardFont(9, messages);
        wizard.window = window;
        wizard.messages = &messages;
        wizard.texts = japanese ? &japaneseTexts() : &englishTexts();
        wizard.japanese = japanese;
        wizard.font = font;
        wizard.inputPath = "C:\\Users\\someone\\Videos\\a rather long holiday film name.mkv";
        wizard.inputSize = 6000000000;
        wizard.protection = Protection::KeyFile;
        wizard.keyFilePath = "C:\\keys\\photo.jpg";
        wizard.outputFolder = "C:\\Users\\someone\\Desktop\\to send";
        wizard.madeFiles = {"a.exe", "a.001.zrd", "a.002.zrd"};
        // The check result uses the verified text of whichever language the test selected.
        wizard.checkResult = wizard.text(kVerified);
    }
    void TearDown() override {
        // Clearing the page's controls lets the next test build on an empty window. The font is
        // made per test, so it is deleted per test.
        clearPage(window->handle());
        DeleteObject(font);
    }
    static inline Window* window = nullptr;
    MessageTable messages;
    HFONT font = nullptr;
    MakerWizard wizard;
};

// Builds the page, then checks every child control: it lies inside the client area, overlaps no
// other control, and its text fits with the wizard's font.
TEST_P(MakerPages, KeepTheLayoutRules) {
    std::get<0>(GetParam()).build(wizard);
    const std::vector<zrk::testing::Child> controls = zrk::testing::children(window->handle());
    RECT client{};
    GetClientRect(window->handle(), &client);
    zrk::testing::expectInsideClient(controls, client);
    zrk::testing::expectNoOverlaps(controls);
    zrk::testing::expectTextsFit(controls, font);
}

// Test names join the page name and the language, for example "SizeEnglish".
INSTANTIATE_TEST_SUITE_P(AllPages, MakerPages,
                         ::testing::Combine(::testing::ValuesIn(kPages), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Japanese" : "English");
                         });

// The shell's DROPFILES block, as the system hands it over with WM_DROPFILES.
struct DropFiles {
    DWORD pFiles;
    POINT pt;
    BOOL fNC;
    BOOL fWide;
};

TEST(MakerDrop, AFileDroppedOntoTheWindowBecomesTheInput) {
    Window window;
    window.addHandler(WM_DROPFILES, makerDropHandler);
    configureWizardWindow(window, PayloadSettings::builtin(), nullptr);
    ASSERT_NE(window.createNamed(GetModuleHandleA(nullptr), "maker drop test", SW_HIDE), nullptr);
    const std::u16string name = u"C:\\映像\\film.mkv";
    // Two extra characters leave room for the name's terminator and the list's closing empty
    // entry. GMEM_ZEROINIT makes both zero, since only the name is copied in.
    const size_t bytes = sizeof(DropFiles) + (name.size() + 2) * sizeof(char16_t);
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* drop = static_cast<DropFiles*>(GlobalLock(memory));
    drop->pFiles = sizeof(DropFiles);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DropFiles), name.c_str(),
                name.size() * sizeof(char16_t));
    GlobalUnlock(memory);
    // SendMessageA runs the handler before returning, so the input path is already set when it is
    // checked.
    SendMessageA(window.handle(), WM_DROPFILES, WPARAM(memory), 0);  // the handler frees it
    // The handler writes the dropped name into the shared maker wizard, converted to UTF-8.
    EXPECT_EQ(makerWizard().inputPath, "C:\\映像\\film.mkv");
    DestroyWindow(window.handle());
}

} // namespace
} // namespace zrk::maker
