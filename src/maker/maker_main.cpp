// zrkmaker.exe's entry point: the maker in the user's language, a file given on the
// command line (a file dropped on the program's icon, a "Send to" shortcut) taken as
// the file to split, the last choices loaded.
#include "english_messages.h"
#include "error/error_reporter.h"
#include "maker/maker_flow.h"
#include "maker/maker_job.h"
#include "maker/maker_settings.h"
#include "maker/maker_wizard.h"
#include "platform/handle_traits_win32.h"
#include "stream/paths.h"
#include "text/system_library_win32.h"
#include "text/utf.h"
#include "window/controls.h"
#include "window/progress_animation.h"
#include "wizard/wizard_commands.h"
#include "wizard/wizard_pages.h"

using namespace zrk;
using namespace zrk::maker;

namespace {

// The first argument after the program's name, resolved against the folder it was
// started in (a console's), or empty.
std::string fileArgument() {
    using Split = LPWSTR*(WINAPI*)(LPCWSTR, int*);
    // CommandLineToArgvW is looked up at run time in shell32. If the library or the function
    // cannot be found, split is null and no file is taken.
    const Split split = systemCall<Split>(loadSystemLibrary("shell32.dll"), "CommandLineToArgvW");
    int count = 0;
    LPWSTR* arguments = split ? split(GetCommandLineW(), &count) : nullptr;
    if (!arguments) return {};
    // 32768 UTF-16 units is the longest path Windows allows. When the buffer is too small,
    // GetFullPathNameW returns the size it needs, which is at least this size, so the test on the
    // return line rejects a cut-off result just as it rejects 0 for an error.
    std::u16string full(32768, u'\0');
    const DWORD length = count > 1 ? GetFullPathNameW(arguments[1], DWORD(full.size()),
                                                      reinterpret_cast<wchar_t*>(full.data()), nullptr)
                                   : 0;
    // Frees the array that CommandLineToArgvW allocated; by now the resolved path is already in
    // full.
    LocalFree(arguments);
    return length > 0 && length < full.size() ? wideToUtf8(std::u16string_view(full.data(), length)) : "";
}

// The handlers are registered before the window opens. WS_EX_ACCEPTFILES is what lets WM_DROPFILES
// reach makerDropHandler. If the window cannot open, 0 is returned and the making thread is never
// begun.
int32_t runMaker(HINSTANCE instance, MakerWizard& wizard) {
    Window& window = *wizard.window;
    window.addHandler(WM_CLOSE, makerCloseHandler);
    window.addHandler(WM_COMMAND, makerCommandHandler);
    window.addHandler(WM_TIMER, makerTimerHandler);
    window.addHandler(WM_DROPFILES, makerDropHandler);
    window.addHandler(DM_GETDEFID, makerDefaultButtonHandler);
    PayloadSettings settings = PayloadSettings::builtin();
    settings.clientWidth = uint32_t(wizard.width);
    settings.clientHeight = uint32_t(wizard.height);
    configureWizardWindow(window, settings, LoadIconA(instance, MAKEINTRESOURCEA(101)));
    window.setTitle(wizard.text(kTitle));
    window.setExtendedStyle(WS_EX_DLGMODALFRAME | WS_EX_ACCEPTFILES);
    if (!openWizardWindow(window, instance, wizard.text(kTitle))) return 0;
    makingThread().begin(makingThreadStep);

    // The font lives until the message loop ends. wizard.font is reset to nullptr before
    // FontHandle releases the font at scope exit.
    const FontHandle font(createWizardFont(settings.fontPointSize, *wizard.messages));
    wizard.font = font.get();
    // A file from the command line goes straight to chooseInput. Otherwise CMD_SHOW_FILE is
    // posted, so the first page is built once the loop runs.
    if (!wizard.inputPath.empty())
        chooseInput(window.handle(), wizard.inputPath);
    else
        PostMessageA(window.handle(), WM_COMMAND, CMD_SHOW_FILE, 0);
    window.runMessageLoop();
    wizard.font = nullptr;
    return window.exitCode();
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    setSafeDllSearchOrder();
    initBaseFolder();
    MakerWizard& wizard = makerWizard();
    // Static, like messages below, because the wizard keeps pointers to both for the life of the
    // process.
    static Window window;
    wizard.window = &window;
    // A Japanese UI language selects the built-in table and the Japanese texts. Any other language
    // gets English, and the recipient's wizard defaults to the same language.
    wizard.japanese = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
    static const MessageTable messages = wizard.japanese ? MessageTable::builtin() : tool::englishMessages();
    wizard.messages = &messages;
    wizard.texts = wizard.japanese ? &japaneseTexts() : &englishTexts();
    wizard.englishWizard = !wizard.japanese;
    loadChoices(wizard);
    // Assigned after loadChoices, so the command-line result replaces whatever inputPath held
    // before.
    wizard.inputPath = fileArgument();

    int32_t exitCode = 0;
    try {
        exitCode = runMaker(instance, wizard);
    } catch (...) {
        reportCurrentException();
    }
    // Both threads are paused before the process returns, whether runMaker returned normally or
    // threw; after an exception, exitCode stays 0.
    makingThread().pause();
    animationThread().pause();
    return exitCode;
}
