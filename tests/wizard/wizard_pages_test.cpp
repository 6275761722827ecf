// The six pages under Wine, in the built-in Japanese texts and the English texts the
// tool writes, checked against rules any sound layout keeps rather than against the
// layout arithmetic, so that a moved control passes and a clipped text fails.
#include "wizard/wizard_pages.h"

#include "english_messages.h"
#include "page_rules.h"
#include "platform/handle_traits_win32.h"
#include "text/utf.h"
#include "window/controls.h"
#include "window/progress_animation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zrk {
namespace {

using testing::Child;
using testing::children;
using testing::describe;
using testing::find;

// Pairs a name, which ends up in the test names, with a function that returns a fresh table, so a
// test may change its copy without affecting the others.
struct Language {
    const char* name;
    MessageTable (*table)();
};
// Index 0, the built-in Japanese table, is the one WizardPagesTest uses.
const Language kLanguages[] = {{"Japanese", &MessageTable::builtin}, {"English", &tool::englishMessages}};

// One wizard window for each suite: showing and destroying a window costs Wine about
// two seconds, and every page build starts from a cleared window anyway.
template <class TestKind>
class WizardWindow : public TestKind {
protected:
    // Runs once per suite; each instantiation of this template has its own static window, so
    // PageRules and WizardPagesTest do not share one. If createNamed fails the handle stays null
    // and useLanguage's assertion fails every test of the suite.
    static void SetUpTestSuite() {
        window = new Window;
        configureWizardWindow(*window, PayloadSettings::builtin(),
                              LoadIconA(nullptr, MAKEINTRESOURCEA(32512)));
        if (window->createNamed(GetModuleHandleA(nullptr), kWizardName, SW_HIDE))
            ShowWindow(window->handle(), SW_SHOWNORMAL);
    }
    static void TearDownTestSuite() {
        // Pending messages are removed without being dispatched before the Window object is
        // deleted.
        if (window->handle()) DestroyWindow(window->handle());
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        delete window;
    }
    // Must run before any page is built: it points wizard at the shared window, at this fixture's
    // own message table and at a font made for that table. A failed ASSERT here ends SetUp, and
    // the test body then does not run.
    void useLanguage(const Language& language) {
        ASSERT_NE(window->handle(), nullptr);
        messages = language.table();
        font = createWizardFont(PayloadSettings::builtin().fontPointSize, messages);
        ASSERT_NE(font, nullptr);
        wizard.window = window;
        wizard.messages = &messages;
        wizard.font = font;
    }
    // Controls are removed before the font they were given is deleted, and the next test starts
    // from an empty window.
    void TearDown() override {
        if (window->handle()) clearPage(window->handle());
        if (font) DeleteObject(font);
    }
    // The client rect starts at 0,0, so right and bottom are the width and height.
    RECT clientArea() const {
        RECT r{};
        GetClientRect(window->handle(), &r);
        return r;
    }

    // One per template instantiation, created in SetUpTestSuite and shared by all its tests.
    static inline Window* window = nullptr;
    MessageTable messages;
    HFONT font = nullptr;
    CombineWizard wizard;
};

// What a page is expected to show. Its three buttons have consecutive identifiers starting at
// firstButton: back, middle, cancel.
struct Page {
    const char* name;
    void (*build)(CombineWizard&);
    int firstButton;
    MessageText middleText, heading;
    int footer;  // a MessageText, or -1 for none
    bool backEnabled, middleEnabled, cancelEnabled;
    int focus;  // 0: the page sets none
};
// Combining shows no footer, disables back and middle and sets no focus; Finished shows Finish as
// its middle text and disables cancel.
const Page kPages[] = {
    {"Intro", IntroPage, IDC_INTRO_BACK, kTextNext, kTextIntroHeading, kTextIntroPrompt, false, true, true,
     IDC_INTRO_NEXT},
    {"Decryption", DecryptionPage, IDC_DECRYPT_BACK, kTextNext, kTextDecryptionHeading, kTextDecryptionPrompt,
     true, true, true, IDC_PASSWORD_EDIT},
    {"OutputFolder", OutputFolderPage, IDC_FOLDER_BACK, kTextNext, kTextFolderHeading, kTextFolderPrompt,
     true, true, true, IDC_FOLDER_NEXT},
    {"Ready", ReadyPage, IDC_READY_BACK, kTextNext, kTextReadyHeading, kTextReadyPrompt, true, true, true,
     IDC_READY_NEXT},
    {"Combining", CombiningPage, IDC_COMBINING_BACK, kTextNext, kTextCombiningHeading, -1, false, false, true,
     0},
    {"Finished", FinishedPage, IDC_FINISHED_BACK, kTextFinish, kTextFinishedHeading, -1, false, true, false,
     IDC_FINISHED_NEXT},
};

// Each TEST_P below runs once for each of the 6 pages in each of the 2 languages, 12 times in all.
class PageRules : public WizardWindow<::testing::TestWithParam<std::tuple<Page, Language>>> {
protected:
    void SetUp() override { useLanguage(std::get<1>(GetParam())); }

    // The page as built over another one, with texts in every field it shows.
    std::vector<Child> build() {
        const Page& page = std::get<0>(GetParam());
        // Every field gets a value so the pages that show them have text to measure. Another page
        // is built first (Ready when testing Intro, else Intro), so the tested page must replace
        // existing controls.
        wizard.outputFolder = "C:\\Users\\someone\\Downloads\\combined";
        wizard.password = "secret";
        wizard.keyFilePath = "C:\\keys\\k.bin";
        (page.build == IntroPage ? ReadyPage : IntroPage)(wizard);
        page.build(wizard);
        std::vector<Child> list = children(window->handle());
        if (page.build == CombiningPage) {
            // The bar is painted straight into the window: it takes room like a control.
            const ProgressAnimation& bar = progressAnimation();
            // Only cls and rect are set: with style 0 it is no frame, and its class matches none
            // of the text rules, so it counts only in the position and overlap checks.
            Child c{};
            c.cls = "BAR";
            // Built from left, top, width and height; for example left 20 and width 440 give right
            // 460.
            c.rect = {bar.left, bar.top, bar.left + bar.width, bar.top + bar.height};
            list.push_back(c);
        }
        return list;
    }
};

// The bar, when present, must lie inside the client area too.
TEST_P(PageRules, EveryControlLiesInsideTheClientArea) { expectInsideClient(build(), clientArea()); }

TEST_P(PageRules, NoControlsOverlapAndFramesHoldWhatTheyTouch) { expectNoOverlaps(build()); }

// The font is the one this fixture made and handed to the pages, so texts are measured as they are
// drawn.
TEST_P(PageRules, EveryTextFitsItsControl) { expectTextsFit(build(), font); }

// The three buttons: one size, one row, in order, with their texts; the page's
// default button is the middle one, except while combining.
TEST_P(PageRules, ThePageButtonsShareOneSizeAndRow) {
    const Page& page = std::get<0>(GetParam());
    const auto list = build();
    const Child* back = find(list, page.firstButton);
    const Child* middle = find(list, page.firstButton + 1);
    const Child* cancel = find(list, page.firstButton + 2);
    ASSERT_TRUE(back && middle && cancel);
    // Middle and cancel must match back in width, height and top.
    for (const Child* b : {middle, cancel}) {
        EXPECT_EQ(b->rect.right - b->rect.left, back->rect.right - back->rect.left);
        EXPECT_EQ(b->rect.bottom - b->rect.top, back->rect.bottom - back->rect.top);
        EXPECT_EQ(b->rect.top, back->rect.top);
    }
    // Back may touch the middle button, but middle and cancel need a gap between them.
    EXPECT_LE(back->rect.right, middle->rect.left);
    EXPECT_LT(middle->rect.right, cancel->rect.left);
    EXPECT_EQ(back->text, messages[kTextBack]);
    EXPECT_EQ(middle->text, messages[page.middleText]);
    EXPECT_EQ(cancel->text, messages[kTextCancel]);
    // On the combining page the middle button is a plain push button; on every other page it is
    // the default one.
    EXPECT_EQ(middle->kind(), page.build == CombiningPage ? DWORD(BS_PUSHBUTTON) : DWORD(BS_DEFPUSHBUTTON));
}

TEST_P(PageRules, ShowsItsTextsAndOnlyItsOwnControls) {
    const Page& page = std::get<0>(GetParam());
    const auto list = build();
    // True when some static control shows exactly the given message; the int is cast because
    // heading and footer are stored as different types.
    const auto shown = [&](int text) {
        return std::any_of(list.begin(), list.end(), [&](const Child& c) {
            return c.cls == "STATIC" && c.text == messages[size_t(text)];
        });
    };
    EXPECT_TRUE(shown(page.heading));
    if (page.footer >= 0) {
        EXPECT_TRUE(shown(page.footer));
    }
    // Whatever page was there before is gone, however the identifiers interleave.
    for (const Page& other : kPages) {
        if (other.build == page.build) continue;
        for (int id = other.firstButton; id < other.firstButton + 3; ++id)
            EXPECT_EQ(find(list, id), nullptr) << id;
    }
}

TEST_P(PageRules, TheRightButtonsAreUsableAndFocused) {
    const Page& page = std::get<0>(GetParam());
    const auto list = build();
    EXPECT_EQ(find(list, page.firstButton)->enabled, page.backEnabled);
    EXPECT_EQ(find(list, page.firstButton + 1)->enabled, page.middleEnabled);
    EXPECT_EQ(find(list, page.firstButton + 2)->enabled, page.cancelEnabled);
    // Focus is checked only for pages that name one (focus nonzero).
    if (page.focus) {
        EXPECT_EQ(GetFocus(), find(list, page.focus)->handle);
    }
}

// Edits and push buttons take the Tab key (a user without a mouse must reach every
// field), and of a radio group the checked one (the system moves the stop with the check).
TEST_P(PageRules, TheKeyboardReachesEveryField) {
    for (const Child& c : build()) {
        if (c.cls == "EDIT") {
            // Edits must also carry the sunken client edge.
            EXPECT_EQ(c.style & WS_TABSTOP, DWORD(WS_TABSTOP)) << c.id;
            EXPECT_EQ(c.exStyle & WS_EX_CLIENTEDGE, DWORD(WS_EX_CLIENTEDGE)) << c.id;
        } else if (c.cls == "BUTTON") {
            // Non-radio buttons must be tab stops; a radio must be one exactly when it is checked,
            // so an unchecked radio with WS_TABSTOP fails too.
            const bool stop = !c.isRadio() || SendMessageA(c.handle, BM_GETCHECK, 0, 0) == BST_CHECKED;
            EXPECT_EQ((c.style & WS_TABSTOP) != 0, stop) << c.id;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllPages, PageRules,
                         ::testing::Combine(::testing::ValuesIn(kPages), ::testing::ValuesIn(kLanguages)),
                         [](const auto& info) {
                             // The page name followed by the language, for example IntroJapanese
                             // or CombiningEnglish.
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// What the pages do beyond their layout, in the built-in texts.
class WizardPagesTest : public WizardWindow<::testing::Test> {
protected:
    void SetUp() override { useLanguage(kLanguages[0]); }
};

// The expected 480 by 240 client size and the title come from the built-in settings; the class
// name is compared as one fixed string.
TEST_F(WizardPagesTest, WindowHasTheSettingsClientSizeAndTitle) {
    const RECT client = clientArea();
    EXPECT_EQ(client.right, 480);
    EXPECT_EQ(client.bottom, 240);
    char title[64] = {};
    GetWindowTextA(window->handle(), title, sizeof title);
    EXPECT_STREQ(title, "ZRK RivuVovevare");
    EXPECT_EQ(window->className(), "UTF8_5a524b412052697675566f766576617265");
}

TEST_F(WizardPagesTest, DecryptionPageSelectsThePasswordRadioAndKeepsTheTexts) {
    wizard.password = "secret";
    wizard.keyFilePath = "C:\\keys\\k.bin";
    // The page is handed keyMode 2 and is expected to reset it to 1, the password choice.
    wizard.keyMode = 2;
    DecryptionPage(wizard);
    const auto list = children(window->handle());
    EXPECT_EQ(wizard.keyMode, 1);
    const Child* radio1 = find(list, IDC_PASSWORD_RADIO);
    const Child* radio2 = find(list, IDC_KEYFILE_RADIO);
    const Child* pass = find(list, IDC_PASSWORD_EDIT);
    const Child* key = find(list, IDC_KEYFILE_EDIT);
    const Child* browse = find(list, IDC_KEYFILE_BROWSE);
    ASSERT_TRUE(radio1 && radio2 && pass && key && browse);
    // The radios form one group for the arrow keys, created one after the other; the
    // password edit ends the group.
    EXPECT_EQ(radio1->style & WS_GROUP, DWORD(WS_GROUP));
    EXPECT_EQ(radio2->style & WS_GROUP, 0u);
    // In z-order the second radio follows the first directly, and the password edit follows it.
    EXPECT_EQ(GetWindow(radio1->handle, GW_HWNDNEXT), radio2->handle);
    EXPECT_EQ(GetWindow(radio2->handle, GW_HWNDNEXT), pass->handle);
    EXPECT_EQ(pass->style & WS_GROUP, DWORD(WS_GROUP));
    EXPECT_EQ(radio1->text, messages[kTextPasswordChoice]);
    EXPECT_EQ(radio2->text, messages[kTextKeyFileChoice]);
    EXPECT_EQ(SendMessageA(radio1->handle, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(radio2->handle, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(pass->text, "secret");
    EXPECT_EQ(key->text, "C:\\keys\\k.bin");
    EXPECT_TRUE(pass->enabled);
    EXPECT_FALSE(key->enabled);
    EXPECT_FALSE(browse->enabled);

    // Choosing the key file and rebuilding selects the password again.
    SendMessageA(radio1->handle, BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageA(radio2->handle, BM_SETCHECK, BST_CHECKED, 0);
    // updateKeyChoice reads the radios and enables only the field that belongs to the checked one,
    // together with the browse button for the key file.
    updateKeyChoice(window->handle());
    EXPECT_FALSE(IsWindowEnabled(pass->handle));
    EXPECT_TRUE(IsWindowEnabled(key->handle));
    EXPECT_TRUE(IsWindowEnabled(browse->handle));
    // Rebuilding starts again from the password choice, whatever was checked before.
    DecryptionPage(wizard);
    const auto again = children(window->handle());
    EXPECT_EQ(SendMessageA(find(again, IDC_PASSWORD_RADIO)->handle, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(find(again, IDC_PASSWORD_EDIT)->enabled);
}

TEST_F(WizardPagesTest, PasswordIsMaskedExactlyWhenTheSettingsSaySo) {
    // Both values are tried on one window; the key file edit is never masked.
    for (uint32_t mask : {0u, 1u}) {
        wizard.settings.maskPassword = mask;
        DecryptionPage(wizard);
        const auto list = children(window->handle());
        EXPECT_EQ(find(list, IDC_PASSWORD_EDIT)->style & ES_PASSWORD, mask ? DWORD(ES_PASSWORD) : 0u);
        EXPECT_EQ(find(list, IDC_KEYFILE_EDIT)->style & ES_PASSWORD, 0u);
    }
}

TEST_F(WizardPagesTest, OutputFolderPageShowsTheKeptFolder) {
    OutputFolderPage(wizard);
    // With no folder kept, the edit is empty.
    EXPECT_EQ(getItemText(window->handle(), IDC_FOLDER_EDIT), "");
    wizard.outputFolder = "C:\\出力";
    // A non-ASCII path has to come back unchanged through the UTF-8 to UTF-16 conversion and back.
    OutputFolderPage(wizard);
    EXPECT_EQ(getItemText(window->handle(), IDC_FOLDER_EDIT), "C:\\出力");
}

TEST_F(WizardPagesTest, CombiningPageSetsUpAnEmptyBar) {
    CombiningPage(wizard);
    const ProgressAnimation& bar = progressAnimation();
    // A fresh bar has no total yet, but its drawing surface is already allocated.
    EXPECT_EQ(bar.progressTotal, 0u);
    EXPECT_NE(bar.surface.pixels(), nullptr);
}

TEST_F(WizardPagesTest, ALongerButtonTextWidensAllThreeButtonsAlike) {
    IntroPage(wizard);
    const int before = wizard.buttonWidth;
    // Finish is not one of Intro's three texts, yet the test expects Intro's buttons to widen, so
    // the width is taken over every button text. The change is made to this fixture's own copy of
    // the table.
    messages[kTextFinish] = "とても長いボタンの文字列です";
    IntroPage(wizard);
    const auto list = children(window->handle());
    EXPECT_GT(wizard.buttonWidth, before);
    for (int id : {IDC_INTRO_BACK, IDC_INTRO_NEXT, IDC_INTRO_CANCEL}) {
        const Child* b = find(list, id);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->rect.right - b->rect.left, wizard.buttonWidth) << id;
    }
}

TEST_F(WizardPagesTest, ItemTextsRoundTripAtAnyLength) {
    OutputFolderPage(wizard);
    const std::string japanese = "結合先フォルダ";
    setItemText(window->handle(), IDC_FOLDER_EDIT, japanese);
    EXPECT_EQ(getItemText(window->handle(), IDC_FOLDER_EDIT), japanese);
    std::string longText;
    // 2000 characters cycling through 'a' to 'z', more than the 512-unit buffer children() reads
    // with.
    for (int i = 0; i < 2000; ++i) longText += char('a' + i % 26);
    setItemText(window->handle(), IDC_FOLDER_EDIT, longText);
    EXPECT_EQ(getItemText(window->handle(), IDC_FOLDER_EDIT), longText);
    // An identifier with no control gives an empty string.
    EXPECT_EQ(getItemText(window->handle(), 999), "");
}

} // namespace
} // namespace zrk
