// The maker's seven pages, built as the combining wizard builds its pages: the window
// cleared, every control placed by arithmetic on the client size and measured texts.
#include "maker/maker_wizard.h"

#include "archive/volume_sizes.h"
#include "text/ansi_win32.h"
#include "text/call_wrappers_win32.h"
#include "text/text_format.h"
#include "text/utf.h"
#include "text/wide_calls_win32.h"
#include "thread/lock.h"
#include "window/controls.h"
#include "window/page_builder.h"
#include "window/progress_animation.h"

#include <algorithm>

namespace zrk::maker {
namespace {

// ES_AUTOHSCROLL lets an edit hold text longer than its width.
constexpr DWORD kLabelStyle = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kRadioStyle = kButtonStyle | BS_AUTORADIOBUTTON;
constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;

// A PageBuilder bound to the wizard's window, font, client size and messages. The constructor
// calls frame() so that each page starts the same way. The using-declarations keep the base
// class's text and extent visible beside the MakerText overloads, which would otherwise hide them.
class MakerPage : public PageBuilder {
public:
    explicit MakerPage(MakerWizard& wizard)
        : PageBuilder(wizard.window->handle(), wizard.font, wizard.width, wizard.height, *wizard.messages),
          wizard_(wizard) {
        frame();
    }
    using PageBuilder::extent;
    using PageBuilder::text;
    std::string text(MakerText index) const { return wizard_.text(index); }
    SIZE extent(MakerText index) const { return extent(text(index)); }

    // Below the heading, a line of text as every page has.
    int32_t top() const { return extent(text(kFileHeading)).cy + 32; }
    // Seven quarters of a digit's height; a 16-pixel line gives a 28-pixel edit.
    int32_t editHeight() const { return extent("0").cy * 7 / 4; }
    int32_t browseWidth() const {
        const SIZE browse = extent(text(kTextBrowse));
        // The text's width plus one line height on each side; text 60 by 16 gives 92.
        return browse.cx + 2 * browse.cy;
    }
    // A radio or check box sized to its text, vertically centred on a row of `rowHeight`.
    HWND choice(MakerText index, DWORD style, int x, int y, int rowHeight, int id, bool checked) const {
        const SIZE size = extent(index);
        // One and a half line heights tall, centred in the row. With cy 16 and rowHeight 28, h is
        // 24 and the box sits 2 pixels down. The width adds two line heights for the box itself.
        const int h = size.cy * 3 / 2;
        const HWND button = control(0, "BUTTON", text(index), style, x, y + (rowHeight - h) / 2,
                                    size.cx + 2 * size.cy, h, id);
        SendMessageA(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
        return button;
    }
    // The same width that choice gives the control, so that columns placed after radios clear the
    // widest one.
    int choiceWidth(MakerText index) const {
        const SIZE size = extent(index);
        return size.cx + 2 * size.cy;
    }
    HWND labelAt(std::string_view text, int x, int y, int rowHeight, DWORD style = kLabelStyle) const {
        const SIZE size = extent(text);
        // Sized to its text and centred vertically in the row, like choice.
        return control(0, "STATIC", text, style, x, y + (rowHeight - size.cy) / 2, size.cx, size.cy, 0);
    }

private:
    MakerWizard& wizard_;
};

void addListItem(HWND list, const std::string& text) {
    // With wide calls available, the UTF-8 text goes in as UTF-16; otherwise it is converted to
    // the ANSI code page. Each temporary lives until the end of its statement, so the pointer
    // stays valid for the SendMessage call.
    if (hasWideCalls())
        wideCalls().SendMessageW(list, CB_ADDSTRING, 0, LPARAM(wideChars(utf8ToWide(text))));
    else
        SendMessageA(list, CB_ADDSTRING, 0, LPARAM(utf8ToAnsi(text).c_str()));
}

// Nothing until the path names a file that has bytes.
std::string fileSizeText(const MakerWizard& wizard) {
    if (wizard.inputPath.empty() || wizard.inputSize == 0) return {};
    return formatText(wizard.text(kFileSize).c_str(), groupedNumber(wizard.inputSize).c_str());
}

// "1.2 GB": decimal units, as the media sizes are given.
std::string shortSize(double bytes) {
    // Divides by 1000 until the value is under 1000, stopping at TB. For example, 1,234,000,000
    // becomes 1.234 and prints "1.2 GB". A value under 1000 prints as whole bytes, such as "999
    // B".
    static const char* const units[] = {"B", "kB", "MB", "GB", "TB"};
    int unit = 0;
    while (bytes >= 1000 && unit < 4) {
        bytes /= 1000;
        ++unit;
    }
    return unit == 0 ? formatText("%.0f B", bytes) : formatText("%.1f %s", bytes, units[unit]);
}

} // namespace

// Back is disabled because this is the first page. The size label sits 8 pixels under the path
// field and is filled by fileSizeText.
void FilePage(MakerWizard& wizard) {
    MakerPage page(wizard);
    page.buttons(IDC_FILE_BACK, kTextNext, true);
    page.heading(page.text(kFileHeading));
    page.footer(page.text(kFilePrompt));
    const int32_t bottom =
        page.pathField(page.top(), page.text(kFileLabel), wizard.inputPath, IDC_FILE_EDIT, IDC_FILE_BROWSE);
    const int32_t h = page.extent("0").cy;
    page.control(0, "STATIC", fileSizeText(wizard), kLabelStyle, 40, bottom + 8, page.W() - 80, h,
                 IDC_FILE_SIZE);
    page.disable(IDC_FILE_BACK);
    page.finish(IDC_FILE_NEXT);
}

// Updates only the size label, without rebuilding the page.
void showFileSize(MakerWizard& wizard) {
    setItemText(wizard.window->handle(), IDC_FILE_SIZE, fileSizeText(wizard));
}

void SizePage(MakerWizard& wizard) {
    MakerPage page(wizard);
    page.buttons(IDC_SIZE_BACK, kTextNext, true);
    page.heading(page.text(kSizeHeading));
    const int32_t E = page.editHeight(), row = E + 8;
    const int32_t y = page.top();
    // The value column starts after a 24-pixel margin, the widest of the three radios and an
    // 8-pixel gap, so the list and both edits line up.
    const int32_t column = 24 +
                           std::max({page.choiceWidth(kSizeMedium), page.choiceWidth(kSizeParts),
                                     page.choiceWidth(kSizeCustom)}) +
                           8;
    const SizeKind kind = wizard.size.kind;
    // The radios one after the other, one group for the arrow keys; the list ends it.
    page.choice(kSizeMedium, kRadioStyle | WS_GROUP, 24, y, E, IDC_SIZE_MEDIUM, kind == SizeKind::Medium);
    page.choice(kSizeParts, kRadioStyle, 24, y + row, E, IDC_SIZE_PARTS, kind == SizeKind::Parts);
    page.choice(kSizeCustom, kRadioStyle, 24, y + 2 * row, E, IDC_SIZE_CUSTOM, kind == SizeKind::Custom);

    // 8*E is the height of the dropped list. The width is capped at 280 or at the space left
    // before the right margin.
    const HWND list =
        page.control(0, "COMBOBOX", "", kButtonStyle | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST, column, y,
                     std::min(280, page.W() - 24 - column), 8 * E, IDC_SIZE_MEDIUM_LIST);
    // If the stored medium matches no name, the first entry stays selected.
    int selected = 0, index = 0;
    for (const NamedVolumeSize& medium : namedVolumeSizes()) {
        addListItem(list, std::string(mediumLabel(medium.name, wizard.japanese)));
        if (medium.name == wizard.size.medium) selected = index;
        ++index;
    }
    SendMessageA(list, CB_SETCURSEL, WPARAM(selected), 0);

    // ES_NUMBER limits the parts count to digits. The custom size edit takes any text, and its
    // meaning is shown by the hint beside it.
    page.control(WS_EX_CLIENTEDGE, "EDIT", wizard.size.parts, kEditStyle | ES_NUMBER, column, y + row, 80, E,
                 IDC_SIZE_PARTS_EDIT);
    page.labelAt(page.text(kSizePartsUnit), column + 88, y + row, E);
    page.control(WS_EX_CLIENTEDGE, "EDIT", wizard.size.custom, kEditStyle, column, y + 2 * row, 100, E,
                 IDC_SIZE_CUSTOM_EDIT);
    page.labelAt(page.text(kSizeUnitsHint), column + 108, y + 2 * row, E);

    // Recovery files: a list of counts and shares of the volumes, as split takes them.
    const int32_t recoveryRow = y + 3 * row + 4;
    const int32_t recoveryLabel = page.extent(kRecoveryLabel).cx;
    page.labelAt(page.text(kRecoveryLabel), 24, recoveryRow, E);
    const HWND recovery =
        page.control(0, "COMBOBOX", "", kButtonStyle | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST,
                     24 + recoveryLabel + 8, recoveryRow, 100, 8 * E, IDC_SIZE_RECOVERY_LIST);
    int chosen = 0;
    for (size_t i = 0; i < kRecoveryChoices.size(); ++i) {
        const std::string choice = kRecoveryChoices[i];
        // The first entry is displayed as the "none" text but is still matched by its value in
        // kRecoveryChoices. When nothing matches, entry 0 is selected.
        addListItem(recovery, i == 0 ? page.text(kRecoveryNone) : choice);
        if (choice == wizard.size.recovery) chosen = int(i);
    }
    SendMessageA(recovery, CB_SETCURSEL, WPARAM(chosen), 0);

    // The preview fills the space from below the recovery row down to 24 pixels above the buttons.
    const int32_t previewTop = recoveryRow + row + 4;
    page.control(0, "STATIC", "", kLabelStyle, 24, previewTop, page.W() - 48,
                 page.H() - page.bh() - 24 - previewTop, IDC_SIZE_PREVIEW);
    updateSizePreview(wizard);
    page.finish(IDC_SIZE_NEXT);
}

void updateSizePreview(MakerWizard& wizard) {
    const SplitPlan plan = wizard.plan();
    // A non-empty problem from planProblem is shown in place of the preview. Otherwise the count
    // and names are shown, and then the recovery count on a second line when there is one.
    std::string line = wizard.planProblem(plan);
    if (line.empty()) {
        line = formatText(wizard.text(kPreview).c_str(), groupedNumber(plan.count).c_str(),
                          namesPreview(plan.stem, plan.count).c_str());
        if (plan.recoveryFiles != 0)
            line += "\r\n" + formatText(wizard.text(kPreviewRecovery).c_str(),
                                          groupedNumber(plan.recoveryFiles).c_str());
    }
    setItemText(wizard.window->handle(), IDC_SIZE_PREVIEW, line);
}

void ProtectionPage(MakerWizard& wizard) {
    MakerPage page(wizard);
    page.buttons(IDC_PROTECT_BACK, kTextNext, true);
    page.heading(page.text(kProtectHeading));
    const int32_t W = page.W(), E = page.editHeight(), B = page.browseWidth();
    const int32_t radioRow = page.extent("0").cy * 3 / 2 + 4;
    const int32_t y = page.top();
    const Protection chosen = wizard.protection;
    // Rows from the top are: None, Password, the two password edits, Key file, then the key file
    // path. With y 60, radioRow 28 and E 28, the password row is 116, the key-file radio is at 148
    // and its path row is at 176.
    const int32_t passwordRow = y + 2 * radioRow;
    const int32_t keyFileRadio = passwordRow + E + 4;
    const int32_t keyFileRow = keyFileRadio + radioRow;
    page.choice(kProtectNone, kRadioStyle | WS_GROUP, 24, y, radioRow, IDC_PROTECT_NONE,
                chosen == Protection::None);
    page.choice(kProtectPassword, kRadioStyle, 24, y + radioRow, radioRow, IDC_PROTECT_PASSWORD,
                chosen == Protection::Password);
    page.choice(kProtectKeyFile, kRadioStyle, 24, keyFileRadio, radioRow, IDC_PROTECT_KEYFILE,
                chosen == Protection::KeyFile);

    const int32_t again = page.extent(kProtectAgain).cx;
    // The two edits share what is left after the 40-pixel left indent, the 24-pixel right margin,
    // two 8-pixel gaps and the label. With W 500 and a 60-pixel label, each is 180 wide. The
    // second edit is then right-aligned at W-24-passwordWidth.
    const int32_t passwordWidth = (W - 24 - 40 - 16 - again) / 2;
    const DWORD masked = kEditStyle | ES_PASSWORD;
    // WS_GROUP on the first edit ends the protection radios' group.
    page.control(WS_EX_CLIENTEDGE, "EDIT", wizard.password, masked | WS_GROUP, 40, passwordRow, passwordWidth,
                 E, IDC_PASSWORD_EDIT);
    page.labelAt(page.text(kProtectAgain), 40 + passwordWidth + 8, passwordRow, E);
    page.control(WS_EX_CLIENTEDGE, "EDIT", wizard.passwordAgain, masked, W - 24 - passwordWidth, passwordRow,
                 passwordWidth, E, IDC_PASSWORD_AGAIN);
    page.control(WS_EX_CLIENTEDGE, "EDIT", wizard.keyFilePath, kEditStyle, 40, keyFileRow,
                 W - 24 - B - 8 - 40, E, IDC_KEYFILE_EDIT);
    page.control(0, "BUTTON", page.text(kTextBrowse), kButtonStyle, W - 24 - B, keyFileRow, B, E,
                 IDC_KEYFILE_BROWSE);

    // The recipient's wizard: two rows of two choices each, after a label.
    const int32_t languageRow = keyFileRow + E + 12, programRow = languageRow + radioRow + 4;
    // Both pairs start in a column past the wider label, and the second radio of each pair starts
    // past the wider first radio, so the pairs line up.
    const int32_t column =
        24 + std::max(page.extent(kRecipientLanguage).cx, page.extent(kRecipientProgram).cx) + 12;
    const int32_t second =
        column + std::max(page.choiceWidth(kRecipientJapanese), page.choiceWidth(kProgram32)) + 16;
    page.labelAt(page.text(kRecipientLanguage), 24, languageRow, radioRow);
    page.choice(kRecipientJapanese, kRadioStyle | WS_GROUP, column, languageRow, radioRow,
                IDC_LANGUAGE_JAPANESE, !wizard.englishWizard);
    page.choice(kRecipientEnglish, kRadioStyle, second, languageRow, radioRow, IDC_LANGUAGE_ENGLISH,
                wizard.englishWizard);
    // The label ends the language group, so the arrow keys stay within each pair.
    page.labelAt(page.text(kRecipientProgram), 24, programRow, radioRow, kLabelStyle | WS_GROUP);
    page.choice(kProgram32, kRadioStyle | WS_GROUP, column, programRow, radioRow, IDC_PROGRAM_32,
                !wizard.x64);
    page.choice(kProgram64, kRadioStyle, second, programRow, radioRow, IDC_PROGRAM_64, wizard.x64);

    // Runs once the radios exist, because it reads their check states.
    updateProtectionFields(page.parent());
    // When the password is the choice, focus goes to the first password edit.
    page.finish(chosen == Protection::Password ? IDC_PASSWORD_EDIT : IDC_PROTECT_NEXT);
}

// Reads the radios rather than the wizard, so it reflects clicks not yet stored. With None
// checked, both the password fields and the key-file fields are disabled.
void updateProtectionFields(HWND window) {
    const bool password = SendDlgItemMessageA(window, IDC_PROTECT_PASSWORD, BM_GETCHECK, 0, 0) == BST_CHECKED;
    const bool keyFile = SendDlgItemMessageA(window, IDC_PROTECT_KEYFILE, BM_GETCHECK, 0, 0) == BST_CHECKED;
    for (int id : {IDC_PASSWORD_EDIT, IDC_PASSWORD_AGAIN}) EnableWindow(GetDlgItem(window, id), password);
    for (int id : {IDC_KEYFILE_EDIT, IDC_KEYFILE_BROWSE}) EnableWindow(GetDlgItem(window, id), keyFile);
}

void FolderPage(MakerWizard& wizard) {
    MakerPage page(wizard);
    page.buttons(IDC_FOLDER_BACK, kTextNext, true);
    page.heading(kTextFolderHeading);
    page.footer(kTextFolderPrompt);
    page.pathField(page.top(), page.text(kTextOutputFolderLabel), wizard.outputFolder, IDC_FOLDER_EDIT,
                   IDC_FOLDER_BROWSE);
    page.finish(IDC_FOLDER_NEXT);
}

std::string summaryText(const MakerWizard& wizard) {
    // The plan is worked out again from the current choices, so the summary matches what make will
    // write.
    const SplitPlan plan = wizard.plan();
    std::string size;
    switch (wizard.size.kind) {
        case SizeKind::Medium:
            size = std::string(mediumLabel(wizard.size.medium, wizard.japanese));
            break;
        case SizeKind::Parts:
            size = formatText(wizard.text(kSummaryParts).c_str(), wizard.size.parts.c_str());
            break;
        case SizeKind::Custom:
            size = wizard.size.custom;
            break;
    }
    const MakerText protection = wizard.protection == Protection::Password  ? kProtectPassword
                                 : wizard.protection == Protection::KeyFile ? kProtectKeyFile
                                                                            : kProtectNone;
    // A text with "(&" is cut there, so "File(&F)" gives "File". Any other text loses its
    // ampersands, so "&Next" gives "Next".
    const auto plain = [&](MakerText index) {  // without the access key
        std::string text = wizard.text(index);
        const size_t open = text.find("(&");
        if (open != std::string::npos) return text.substr(0, open);
        text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
        return text;
    };
    std::string text = wizard.text(kSummaryFile) + wizard.inputPath + "\r\n";
    text += wizard.text(kSummarySize) + size + "\r\n";
    text += formatText(wizard.text(kPreview).c_str(), groupedNumber(plan.count).c_str(),
                       namesPreview(plan.stem, plan.count).c_str()) +
            "\r\n";
    text += wizard.text(kSummaryProtection) + plain(protection) +
            (wizard.protection == Protection::KeyFile ? " " + wizard.keyFilePath : "") + "\r\n";
    text += wizard.text(kSummaryWizard) +
            plain(wizard.englishWizard ? kRecipientEnglish : kRecipientJapanese) + ", " +
            plain(wizard.x64 ? kProgram64 : kProgram32) + "\r\n";
    if (plan.recoveryFiles != 0) text += wizard.text(kSummaryRecovery) + groupedNumber(plan.recoveryFiles) + "\r\n";
    text += wizard.text(kSummaryFolder) + wizard.outputFolder + "\r\n\r\n";
    // Ends with the split command line for the same choices.
    return text + wizard.text(kSummaryCommand) + "\r\n" + splitCommandLine(wizard.commandChoices());
}

void SummaryPage(MakerWizard& wizard) {
    MakerPage page(wizard);
    page.buttons(IDC_SUMMARY_BACK, page.text(kMake), true);
    page.heading(page.text(kSummaryHeading));
    page.footer(page.text(kSummaryPrompt));
    const int32_t y = page.top();
    const SIZE check = page.extent(kVerifyAfter);
    // Measured upward from the buttons: the button area, 32 pixels, the prompt's height, a check
    // box 1.5 lines tall and a 6-pixel gap. The read-only summary fills the space between the page
    // top and 6 pixels above the box.
    const int32_t checkTop =
        page.H() - page.bh() - 32 - page.extent(kSummaryPrompt).cy - check.cy * 3 / 2 - 6;
    page.control(WS_EX_CLIENTEDGE, "EDIT", summaryText(wizard),
                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 24, y,
                 page.W() - 48, checkTop - 6 - y, IDC_SUMMARY_TEXT);
    page.choice(kVerifyAfter, kButtonStyle | BS_AUTOCHECKBOX, 24, checkTop, check.cy * 3 / 2,
                IDC_VERIFY_AFTER, wizard.verifyAfter);
    page.finish(IDC_SUMMARY_NEXT);
}

void MakingPage(MakerWizard& wizard) {
    MakerPage page(wizard);
    const int32_t W = page.W(), H = page.H(), bh = page.bh();
    // The etched frame is one pixel outside the bar on every side: the bar spans 24 to W-24, and
    // the frame starts at 23 and is W-47 wide.
    etchedFrame(page.parent(), 23, H - bh - 57, W - 47, 25);
    {
        // The rectangle is set under the animation lock because the animation thread reads it
        // while drawing.
        LockHolder hold(animationLock());
        progressAnimation().setUp(24, H - bh - 56, W - 24, H - bh - 32);
    }
    page.buttons(IDC_MAKING_BACK, kTextNext, false);
    page.heading(page.text(wizard.verifying ? kVerifyingHeading : kMakingHeading));
    page.control(0, "STATIC", "", kLabelStyle, 24, page.top(), W - 48, page.extent("0").cy,
                 IDC_MAKING_STATUS);
    page.disable(IDC_MAKING_BACK);
    page.disable(IDC_MAKING_NEXT);
    page.finish(0);
}

std::string progressLine(const MakerWizard& wizard, uint64_t done, uint64_t total, uint32_t elapsedMs) {
    const double seconds = elapsedMs / 1000.0;
    const double rate = seconds >= 0.2 ? double(done) / seconds : 0;
    std::string left = "-";
    if (rate > 0 && total >= done) {
        const uint64_t s = uint64_t(double(total - done) / rate + 0.5);
        left = s < 60 ? formatText(wizard.text(kTimeLeftSeconds).c_str(), unsigned(s))
                      : formatText(wizard.text(kTimeLeftMinutes).c_str(), unsigned(s / 60), unsigned(s % 60));
    }
    return formatText(wizard.text(kProgressLine).c_str(), shortSize(double(done)).c_str(),
                      shortSize(double(total)).c_str(), rate > 0 ? shortSize(rate).c_str() : "-",
                      left.c_str());
}

namespace {

// ", <stem>.001.zrr, <stem>.002.zrr", or the first and the last of more; nothing for none.
std::string recoveryNames(const std::string& stem, uint32_t count) {
    // A count of 1 gives ", s.001.zrr" and 2 gives ", s.001.zrr, s.002.zrr". A count of 5 gives ",
    // s.001.zrr … s.005.zrr". %03u pads to three digits, and a count above 999 simply prints more.
    if (count == 0) return {};
    const std::string first = formatText(", %s.001.zrr", stem.c_str());
    if (count == 1) return first;
    const std::string last = formatText("%s.%03u.zrr", stem.c_str(), unsigned(count));
    return first + (count == 2 ? ", " : " … ") + last;
}

} // namespace

// Back and Cancel are disabled once the job is done. The text lists the names made, the folder
// and, after a verify, the check's outcome. The button for opening the folder sits 8 pixels above
// the button area.
void DonePage(MakerWizard& wizard) {
    MakerPage page(wizard);
    page.buttons(IDC_DONE_BACK, kTextFinish, true);
    page.heading(page.text(kDoneHeading));
    const SplitPlan plan = wizard.plan();
    std::string text = wizard.text(kDoneSend) + "\n    " + namesPreview(plan.stem, plan.count) +
                       recoveryNames(plan.stem, plan.recoveryFiles) + "\n" + wizard.text(kSummaryFolder) +
                       wizard.outputFolder;
    if (!wizard.checkResult.empty()) text += "\n\n" + wizard.checkResult;
    const int32_t y = page.top();
    const SIZE open = page.extent(kOpenFolder);
    const int32_t openHeight = open.cy * 7 / 4;
    const int32_t openTop = page.H() - page.bh() - 24 - openHeight - 8;
    page.control(0, "STATIC", text, kLabelStyle, 24, y, page.W() - 48, openTop - 8 - y, IDC_DONE_TEXT);
    page.control(0, "BUTTON", page.text(kOpenFolder), kButtonStyle, 24, openTop, open.cx + 2 * open.cy,
                 openHeight, IDC_OPEN_FOLDER);
    page.disable(IDC_DONE_BACK);
    page.disable(IDC_DONE_CANCEL);
    page.finish(IDC_DONE_NEXT);
}

} // namespace zrk::maker
