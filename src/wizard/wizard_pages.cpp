// The six wizard pages, laid out by arithmetic on the client size, the common
// button size and the measured extents of the message-table texts.
#include "wizard/wizard_pages.h"

#include "platform/handle_traits_win32.h"
#include "text/call_wrappers_win32.h"
#include "window/controls.h"
#include "window/page_builder.h"
#include "window/progress_animation.h"

namespace zrk {

namespace {

constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kRadioStyle = kButtonStyle | BS_AUTORADIOBUTTON;
// Tab stops at the edits too, or a user without a mouse could not reach them.
constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;

// One build of a page of the combine wizard, which keeps the button size.
class WizardPage : public PageBuilder {
public:
    explicit WizardPage(CombineWizard& wizard)
        : PageBuilder(wizard.window->handle(), wizard.font, int32_t(wizard.settings.clientWidth),
                      int32_t(wizard.settings.clientHeight), *wizard.messages) {
        wizard.buttonWidth = bw();
        wizard.buttonHeight = bh();
    }
};

} // namespace

void configureWizardWindow(Window& window, const PayloadSettings& settings, HICON icon) {
    window.setTitle(kWizardTitle);
    window.setStyle(WS_POPUP | WS_CAPTION | WS_SYSMENU);
    window.setExtendedStyle(WS_EX_DLGMODALFRAME);
    window.setBackgroundKind(6);
    window.setIcon(icon);
    window.setSmallIcon(nullptr);
    window.setCentred(1);
    window.setSize(int32_t(settings.clientWidth), int32_t(settings.clientHeight));
    window.setMinClientSize(int32_t(settings.clientWidth), int32_t(settings.clientHeight));
}

int32_t wizardDefaultButtonHandler(HWND window, UINT, WPARAM, LPARAM) {
    for (int id : {IDC_INTRO_NEXT, IDC_DECRYPT_NEXT, IDC_FOLDER_NEXT, IDC_READY_NEXT, IDC_FINISHED_NEXT})
        if (const HWND button = GetDlgItem(window, id); button && IsWindowEnabled(button))
            throw int32_t(MAKELONG(id, DC_HASDEFID));
    return 1;
}

void IntroPage(CombineWizard& wizard) {
    WizardPage page(wizard);
    page.frame();
    page.buttons(IDC_INTRO_BACK, kTextNext, true);
    page.heading(kTextIntroHeading);
    page.footer(kTextIntroPrompt);
    page.disable(IDC_INTRO_BACK);
    page.finish(IDC_INTRO_NEXT);
}

void DecryptionPage(CombineWizard& wizard) {
    WizardPage page(wizard);
    page.frame();
    page.buttons(IDC_DECRYPT_BACK, kTextNext, true);
    page.heading(kTextDecryptionHeading);
    page.footer(kTextDecryptionPrompt);

    const int32_t W = page.W();
    const int32_t L = page.lineHeight();
    const SIZE browse = page.extent(kTextBrowse);
    const int32_t B = browse.cx + 2 * browse.cy;
    const int32_t editWidth = W - B - 88;
    const int32_t editHeight = L * 7 / 4;
    const DWORD passwordStyle = kEditStyle | (wizard.settings.maskPassword ? ES_PASSWORD : 0);
    const int32_t y = page.extent(kTextDecryptionHeading).cy + 32;

    // The two radios are created one after the other, as one group, so that the arrow
    // keys move between them: Tab only stops at the checked one. The first edit ends
    // the group. Their places on the page are as if made row by row.
    const SIZE radio1 = page.extent(kTextPasswordChoice);
    const SIZE radio2 = page.extent(kTextKeyFileChoice);
    const int32_t passwordRow = y + radio1.cy * 3 / 2;
    const int32_t keyFileRadioRow = passwordRow + editHeight;
    const int32_t keyFileRow = keyFileRadioRow + radio2.cy * 3 / 2;
    page.control(0, "BUTTON", page.text(kTextPasswordChoice), kRadioStyle | WS_GROUP, 24, y,
                 radio1.cx + 2 * radio1.cy, radio1.cy * 3 / 2, IDC_PASSWORD_RADIO);
    page.control(0, "BUTTON", page.text(kTextKeyFileChoice), kRadioStyle, 24, keyFileRadioRow,
                 radio2.cx + 2 * radio2.cy, radio2.cy * 3 / 2, IDC_KEYFILE_RADIO);
    page.control(WS_EX_CLIENTEDGE, "EDIT", wizard.password, passwordStyle | WS_GROUP, 40, passwordRow,
                 editWidth, editHeight, IDC_PASSWORD_EDIT);
    page.control(0, "BUTTON", page.text(kTextBrowse), kButtonStyle, W - B - 24, keyFileRow, B,
                 browse.cy * 7 / 4, IDC_KEYFILE_BROWSE);
    page.control(WS_EX_CLIENTEDGE, "EDIT", wizard.keyFilePath, kEditStyle, 40, keyFileRow, editWidth,
                 editHeight, IDC_KEYFILE_EDIT);

    wizard.keyMode = 1;
    SendDlgItemMessageA(page.parent(), IDC_PASSWORD_RADIO, BM_SETCHECK, BST_CHECKED, 0);
    SendDlgItemMessageA(page.parent(), IDC_KEYFILE_RADIO, BM_SETCHECK, BST_UNCHECKED, 0);
    updateKeyChoice(page.parent());
    // The page asks for a password first: the focus waits in its field.
    page.finish(IDC_PASSWORD_EDIT);
}

void OutputFolderPage(CombineWizard& wizard) {
    WizardPage page(wizard);
    page.frame();
    page.buttons(IDC_FOLDER_BACK, kTextNext, true);
    page.heading(kTextFolderHeading);
    page.footer(kTextFolderPrompt);

    page.pathField(page.extent(kTextFolderHeading).cy + 32, page.text(kTextOutputFolderLabel), wizard.outputFolder,
                   IDC_FOLDER_EDIT, IDC_FOLDER_BROWSE);
    page.finish(IDC_FOLDER_NEXT);
}

void ReadyPage(CombineWizard& wizard) {
    WizardPage page(wizard);
    page.frame();
    page.buttons(IDC_READY_BACK, kTextNext, true);
    page.heading(kTextReadyHeading);
    page.footer(kTextReadyPrompt);
    page.finish(IDC_READY_NEXT);
}

void CombiningPage(CombineWizard& wizard) {
    WizardPage page(wizard);
    page.frame();
    const int32_t W = page.W(), H = page.H(), bh = page.bh();
    etchedFrame(page.parent(), 23, H - bh - 57, W - 47, 25);
    {
        LockHolder hold(animationLock());
        progressAnimation().setUp(24, H - bh - 56, W - 24, H - bh - 32);
    }
    page.buttons(IDC_COMBINING_BACK, kTextNext, false);
    page.heading(kTextCombiningHeading);
    page.disable(IDC_COMBINING_BACK);
    page.disable(IDC_COMBINING_NEXT);
    page.finish(0);
}

void FinishedPage(CombineWizard& wizard) {
    WizardPage page(wizard);
    page.frame();
    page.buttons(IDC_FINISHED_BACK, kTextFinish, true);
    page.heading(kTextFinishedHeading);
    page.disable(IDC_FINISHED_BACK);
    page.disable(IDC_FINISHED_CANCEL);
    page.finish(IDC_FINISHED_NEXT);
}

} // namespace zrk
