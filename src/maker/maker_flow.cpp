// The maker's flow: a page's fields are read into the state when it is left, checked
// when the user moves on, and every page change goes through a posted command.
#include "maker/maker_flow.h"

#include "archive/volume_sizes.h"
#include "maker/maker_job.h"
#include "maker/maker_settings.h"
#include "maker/maker_wizard.h"
#include "stream/file_dialogs_win32.h"
#include "stream/file_stream.h"
#include "stream/paths.h"
#include "stub_search.h"
#include "text/call_wrappers_win32.h"
#include "text/system_library_win32.h"
#include "text/text_format.h"
#include "text/utf.h"
#include "text/wide_calls_win32.h"
#include "thread/lock.h"
#include "window/controls.h"
#include "window/progress_animation.h"

namespace zrk::maker {
namespace {

// The timer that refreshes the status line. startMaking sets it, and it is killed when the summary
// or done page is shown.
constexpr UINT_PTR kProgressTimer = 1;

// The command id goes in wParam, where makerCommandHandler reads it with LOWORD. Posting rather
// than calling lets the current command finish before the next page is built.
void post(HWND window, int command) { PostMessageA(window, WM_COMMAND, WPARAM(command), 0); }

// A message box with the wizard's notice caption. It returns the button pressed, which callers
// that pass MB_YESNO compare with IDYES.
int notice(HWND window, const std::string& body, UINT style = MB_OK) {
    const MakerWizard& wizard = makerWizard();
    return messageBox(window, body, (*wizard.messages)[kTextNoticeCaption], style);
}

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

bool isChecked(HWND window, int id) {
    return SendDlgItemMessageA(window, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// True only for a path that exists and is not a folder.
bool isFile(const std::string& path) {
    const uint32_t attributes = getAttributes(path);
    return attributes != kNoAttributes && !(attributes & kAttributeFolder);
}

// Sets the flag the progress animation reads, holding animationLock for the write.
void setAnimation(int32_t on) {
    LockHolder hold(animationLock());
    animationOn = on;
}

// The fields of the page shown, into the state; nothing for a page without fields.
void readPage(HWND window, MakerWizard& wizard) {
    // Each group is read only when one of its page's controls exists, so the call can be made on
    // any page. The controls found show which page is up.
    if (GetDlgItem(window, IDC_FILE_EDIT)) wizard.inputPath = getItemText(window, IDC_FILE_EDIT);
    if (GetDlgItem(window, IDC_SIZE_PREVIEW)) {
        // When neither Parts nor Custom is checked, the kind counts as Medium.
        wizard.size.kind = isChecked(window, IDC_SIZE_PARTS)    ? SizeKind::Parts
                           : isChecked(window, IDC_SIZE_CUSTOM) ? SizeKind::Custom
                                                                : SizeKind::Medium;
        const LRESULT chosen = SendDlgItemMessageA(window, IDC_SIZE_MEDIUM_LIST, CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL gives -1 when nothing is chosen. In that case, and for an index past the
        // list, the previous medium stays.
        if (chosen >= 0 && size_t(chosen) < namedVolumeSizes().size())
            wizard.size.medium = std::string(namedVolumeSizes()[size_t(chosen)].name);
        wizard.size.parts = getItemText(window, IDC_SIZE_PARTS_EDIT);
        wizard.size.custom = getItemText(window, IDC_SIZE_CUSTOM_EDIT);
        const LRESULT recovery = SendDlgItemMessageA(window, IDC_SIZE_RECOVERY_LIST, CB_GETCURSEL, 0, 0);
        // The same guard applies here: an unselected list keeps the previous recovery choice.
        if (recovery >= 0 && size_t(recovery) < kRecoveryChoices.size())
            wizard.size.recovery = kRecoveryChoices[size_t(recovery)];
    }
    if (GetDlgItem(window, IDC_PROTECT_NONE)) {
        wizard.protection = isChecked(window, IDC_PROTECT_PASSWORD)  ? Protection::Password
                            : isChecked(window, IDC_PROTECT_KEYFILE) ? Protection::KeyFile
                                                                     : Protection::None;
        wizard.password = getItemText(window, IDC_PASSWORD_EDIT);
        wizard.passwordAgain = getItemText(window, IDC_PASSWORD_AGAIN);
        wizard.keyFilePath = getItemText(window, IDC_KEYFILE_EDIT);
        // The language and program-width choices sit on the protection page, so they are read with
        // it.
        wizard.englishWizard = isChecked(window, IDC_LANGUAGE_ENGLISH);
        wizard.x64 = isChecked(window, IDC_PROGRAM_64);
    }
    if (GetDlgItem(window, IDC_FOLDER_EDIT)) wizard.outputFolder = getItemText(window, IDC_FOLDER_EDIT);
    if (GetDlgItem(window, IDC_VERIFY_AFTER)) wizard.verifyAfter = isChecked(window, IDC_VERIFY_AFTER);
}

// Returns 0 both for an empty file and for one that cannot be opened.
uint64_t fileSize(const std::string& path) {
    FileStream file;
    return file.open(path, ReadExisting) ? file.size() : 0;
}

// Next on the file page. An empty path, a missing path or a folder stops with a notice, and the
// page stays. Otherwise the path is stored absolute, its size is taken, and the size page is
// posted.
void checkFile(HWND window, MakerWizard& wizard) {
    const std::string& path = wizard.inputPath;
    if (path.empty()) return void(notice(window, wizard.text(kFileEmpty)));
    wizard.inputPath = makeAbsolute(path);
    const uint32_t attributes = getAttributes(wizard.inputPath);
    if (attributes == kNoAttributes)
        return void(notice(window, wizard.text(kFileMissing) + "\n" + quoted(wizard.inputPath)));
    if (attributes & kAttributeFolder)
        return void(notice(window, wizard.text(kFileIsFolder) + "\n" + quoted(wizard.inputPath)));
    wizard.inputSize = fileSize(wizard.inputPath);
    // Set only when empty, so a folder already chosen survives a return to this page.
    if (wizard.outputFolder.empty()) wizard.outputFolder = parentFolder(wizard.inputPath);
    post(window, CMD_SHOW_SIZE);
}


// planProblem on the current plan gives the reason the size choice cannot be used, or empty when
// it can.
void checkSize(HWND window, MakerWizard& wizard) {
    const std::string problem = wizard.planProblem(wizard.plan());
    if (!problem.empty()) return void(notice(window, problem));
    post(window, CMD_SHOW_PROTECTION);
}

// Next on the protection page. A password needs both fields filled and equal. A key file must be a
// non-empty file, and only a path that passes is stored in absolute form.
void checkProtection(HWND window, MakerWizard& wizard) {
    if (wizard.protection == Protection::Password) {
        if (wizard.password.empty() || wizard.passwordAgain.empty())
            return void(notice(window, wizard.text(kPasswordEmpty)));
        if (wizard.password != wizard.passwordAgain)
            return void(notice(window, wizard.text(kPasswordsDiffer)));
    }
    if (wizard.protection == Protection::KeyFile) {
        // The absolute form is what gets checked, but the missing-file notice quotes the path as
        // typed.
        const std::string path = makeAbsolute(wizard.keyFilePath);
        if (wizard.keyFilePath.empty() || !isFile(path))
            return void(notice(window, wizard.text(kKeyFileMissing) + "\n" + quoted(wizard.keyFilePath)));
        // An empty file's digest is known to everyone: it would protect nothing.
        if (fileSize(path) == 0)
            return void(notice(window, wizard.text(kKeyFileEmpty) + "\n" + quoted(path)));
        wizard.keyFilePath = path;
    }
    post(window, CMD_SHOW_FOLDER);
}

// Next on the folder page. A missing folder may be created once the user agrees, and a No keeps
// the page without a message. An existing path that is not a folder is refused.
void checkFolder(HWND window, MakerWizard& wizard) {
    const MessageTable& messages = *wizard.messages;
    if (wizard.outputFolder.empty()) return void(notice(window, messages[kTextPathInvalid]));
    wizard.outputFolder = makeAbsolute(wizard.outputFolder);
    const uint32_t attributes = getAttributes(wizard.outputFolder);
    if (attributes == kNoAttributes) {
        const std::string question = messages[kTextPathMissing] + "\n" + quoted(wizard.outputFolder) +
                                     "\n\n" + messages[kTextAskCreateFolder];
        if (notice(window, question, MB_YESNO) != IDYES) return;
        if (!createFolder(wizard.outputFolder))
            return void(notice(window, messages[kTextCannotCreateFolder] + "\n" + wizard.outputFolder));
    } else if (!(attributes & kAttributeFolder)) {
        return void(notice(window, messages[kTextPathInvalid] + "\n" + quoted(wizard.outputFolder)));
    }
    post(window, CMD_SHOW_SUMMARY);
}

// False when fileIdentity(a) gives nothing, so two paths that do not exist never count as the same
// file.
bool sameFile(const std::string& a, const std::string& b) {
    const auto first = fileIdentity(a);
    return first && first == fileIdentity(b);
}

// The last look before writing: the program to send, files the archive would
// overwrite, and a count of volumes likelier a slip than meant.
void confirmMaking(HWND window, MakerWizard& wizard) {
    // The program chosen by width must exist and pass stubProblem. The notice adds stubProblem's
    // line when there is one.
    const std::string stub = stubPath(wizard.x64);
    const std::string stubProblem = isFile(stub) ? tool::stubProblem(stub) : "";
    if (!isFile(stub) || !stubProblem.empty())
        return void(notice(window, wizard.text(kStubMissing) + "\n" + stub +
                                       (stubProblem.empty() ? "" : "\n" + stubProblem)));
    const SplitPlan plan = wizard.plan();
    // Above kVolumesWithoutQuestion the user must confirm the count. MB_DEFBUTTON2 makes No the
    // default, so pressing Enter does not go on.
    if (plan.count > kVolumesWithoutQuestion &&
        notice(window, formatText(wizard.text(kAskManyVolumes).c_str(), groupedNumber(plan.count).c_str()),
               MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return;
    std::string existing;
    size_t shown = 0;
    // Every name the archive would write is checked. One that is the input file or the program
    // itself stops making outright, with no choice offered.
    for (const std::string& name : archiveNames(plan.stem, plan.count)) {
        const std::string path = joinPath(wizard.outputFolder, name);
        if (sameFile(path, wizard.inputPath) || sameFile(path, stub))
            return void(notice(window, wizard.text(kSameAsInput) + "\n" + path));
        // shown counts every existing file, but only the first five are listed. For example, eight
        // existing files list five paths and then the ellipsis.
        if (pathExists(path) && shown++ < 5) existing += "\n" + path;
    }
    if (shown > 5) existing += "\n...";
    if (!existing.empty() &&
        notice(window, wizard.text(kAskReplace) + existing, MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return;
    // Choices are saved only after every check and question has passed.
    saveChoices(wizard);
    post(window, CMD_START_MAKING);
}

// The flags are reset before the thread starts, so a stop or check state from an earlier run is
// not seen. The window handle is the thread's argument, and the timer refreshes the status every
// 250 ms.
void startMaking(HWND window, MakerWizard& wizard) {
    wizard.stopRequested = false;
    wizard.verifying = false;
    wizard.jobRunning = 1;
    MakingPage(wizard);
    setAnimation(1);
    SetTimer(window, kProgressTimer, 250, nullptr);
    makingThread().setArgument(reinterpret_cast<uintptr_t>(window));
    makingThread().start();
}

void browseFile(HWND window, MakerWizard& wizard) {
    // The filter is pairs of NUL-ended strings. The list is closed by the NUL the string literal
    // adds after the last explicit one.
    static const char filter[] = "All Files(*.*)\0*.*\0";
    const std::string path = chooseFile(window, filter, parentFolder(wizard.inputPath));
    // A cancelled dialog gives an empty path and changes nothing.
    if (!path.empty()) chooseInput(window, path);
}

void browseKeyFile(HWND window, MakerWizard& wizard) {
    static const char filter[] = "All Files(*.*)\0*.*\0";
    // Starts in the input file's folder, as browseFile does; only the edit field is set, and the
    // state is filled when the page is read.
    const std::string path = chooseFile(window, filter, parentFolder(wizard.inputPath));
    if (!path.empty()) setItemText(window, IDC_KEYFILE_EDIT, path);
}

void browseFolder(HWND window, MakerWizard& wizard) {
    const std::string folder = chooseFolder(window, "", "", wizard.outputFolder);
    if (!folder.empty()) setItemText(window, IDC_FOLDER_EDIT, folder);
}

void openFolder(const MakerWizard& wizard) {
    // Works only through the wide call, when the system offers it; otherwise the button does
    // nothing.
    if (hasWideCalls() && wideCalls().ShellExecuteW)
        wideCalls().ShellExecuteW(nullptr, L"open", wideChars(utf8ToWide(wizard.outputFolder)), nullptr,
                                  nullptr, SW_SHOWNORMAL);
}

// A new page: the fields of the old one kept, the bar stopped.
void show(HWND window, MakerWizard& wizard, void (*page)(MakerWizard&)) {
    // The old page's fields go into the state before the new page is built from that state, so
    // Back and Next both keep what was typed.
    readPage(window, wizard);
    setAnimation(0);
    page(wizard);
}

} // namespace

// One thread object for the process, built on first use.
TaskThread& makingThread() {
    static TaskThread thread;
    return thread;
}

// Used for drops and by browsing. On the file page, the edit field and size line are updated in
// place. On any other page, the file page is posted, and it shows the path already in the state.
void chooseInput(HWND window, const std::string& path) {
    MakerWizard& wizard = makerWizard();
    wizard.inputPath = path;
    wizard.inputSize = fileSize(path);
    if (GetDlgItem(window, IDC_FILE_EDIT)) {
        setItemText(window, IDC_FILE_EDIT, path);
        showFileSize(wizard);
    } else {
        post(window, CMD_SHOW_FILE);
    }
}

// Every command comes through here, the posted CMD_ ones included; the result is 0 for any id.
int32_t makerCommandHandler(HWND window, UINT, WPARAM wParam, LPARAM) {
    MakerWizard& wizard = makerWizard();
    const int id = LOWORD(wParam);
    switch (id) {
        case IDC_FILE_CANCEL:
        case IDC_SIZE_CANCEL:
        case IDC_PROTECT_CANCEL:
        case IDC_FOLDER_CANCEL:
        case IDC_SUMMARY_CANCEL:
        case IDC_MAKING_CANCEL:
        case IDC_DONE_NEXT:
            PostMessageA(window, WM_CLOSE, 0, 0);
            break;
        case IDC_FILE_EDIT:
            // The size line follows a path typed or pasted, too.
            if (HIWORD(wParam) == EN_CHANGE) {
                const std::string path = getItemText(window, IDC_FILE_EDIT);
                wizard.inputPath = path;
                // A path that is not a file shows size 0 and does not interrupt the typing.
                wizard.inputSize = isFile(makeAbsolute(path)) ? fileSize(makeAbsolute(path)) : 0;
                showFileSize(wizard);
            }
            break;
        case IDC_FILE_BROWSE:
            browseFile(window, wizard);
            break;
        case IDC_KEYFILE_BROWSE:
            browseKeyFile(window, wizard);
            break;
        case IDC_FOLDER_BROWSE:
            browseFolder(window, wizard);
            break;
        case IDC_OPEN_FOLDER:
            openFolder(wizard);
            break;
        case IDC_FILE_NEXT:
            // Each Next reads the page first, so its check sees what is on screen.
            readPage(window, wizard);
            checkFile(window, wizard);
            break;
        case IDC_SIZE_NEXT:
            readPage(window, wizard);
            checkSize(window, wizard);
            break;
        case IDC_PROTECT_NEXT:
            readPage(window, wizard);
            checkProtection(window, wizard);
            break;
        case IDC_FOLDER_NEXT:
            readPage(window, wizard);
            checkFolder(window, wizard);
            break;
        case IDC_SUMMARY_NEXT:
            readPage(window, wizard);
            confirmMaking(window, wizard);
            break;
        // Back posts the earlier page without any check. show still reads the fields, so what was
        // typed is kept.
        case IDC_SIZE_BACK:
            post(window, CMD_SHOW_FILE);
            break;
        case IDC_PROTECT_BACK:
            post(window, CMD_SHOW_SIZE);
            break;
        case IDC_FOLDER_BACK:
            post(window, CMD_SHOW_PROTECTION);
            break;
        case IDC_SUMMARY_BACK:
            post(window, CMD_SHOW_FOLDER);
            break;
        case IDC_SIZE_MEDIUM:
        case IDC_SIZE_MEDIUM_LIST:
        case IDC_SIZE_PARTS:
        case IDC_SIZE_PARTS_EDIT:
        case IDC_SIZE_CUSTOM:
        case IDC_SIZE_CUSTOM_EDIT:
        case IDC_SIZE_RECOVERY_LIST:
            // Any change of the choice, a click in a field included, updates the preview.
            if (GetDlgItem(window, IDC_SIZE_PREVIEW)) {
                // The page is read first, so the preview follows the controls as they are now.
                readPage(window, wizard);
                updateSizePreview(wizard);
            }
            break;
        case IDC_PROTECT_NONE:
        case IDC_PROTECT_PASSWORD:
        case IDC_PROTECT_KEYFILE:
            updateProtectionFields(window);
            break;
        case CMD_SHOW_FILE:
            show(window, wizard, FilePage);
            break;
        case CMD_SHOW_SIZE:
            show(window, wizard, SizePage);
            break;
        case CMD_SHOW_PROTECTION:
            show(window, wizard, ProtectionPage);
            break;
        case CMD_SHOW_FOLDER:
            show(window, wizard, FolderPage);
            break;
        case CMD_SHOW_SUMMARY:
            // Stops the progress timer that startMaking may have set.
            KillTimer(window, kProgressTimer);
            show(window, wizard, SummaryPage);
            break;
        case CMD_START_MAKING:
            startMaking(window, wizard);
            break;
        case CMD_SHOW_MAKING:
            // Rebuilds the making page without restarting the job.
            MakingPage(wizard);
            break;
        case CMD_SHOW_DONE:
            KillTimer(window, kProgressTimer);
            show(window, wizard, DonePage);
            break;
        default:
            break;
    }
    return 0;
}

// Returns 0 when the close is held back and 1 otherwise.
int32_t makerCloseHandler(HWND window, UINT, WPARAM, LPARAM) {
    MakerWizard& wizard = makerWizard();
    if (wizard.jobRunning) {
        // Asked once; the job closes the window itself when it has stopped.
        if (wizard.stopRequested) return 0;
        // The question depends on whether the job is making or checking, and stopMeantMaking
        // records which one was asked.
        const MakerText question = wizard.verifying ? kAskStopCheck : kAskStop;
        if (notice(window, wizard.text(question), MB_YESNO | MB_DEFBUTTON2) != IDYES) return 0;
        wizard.stopMeantMaking = question == kAskStop;
        wizard.stopRequested = true;
        // Tested again because the job may have ended while the question was shown; in that case
        // the close goes on at once.
        if (wizard.jobRunning) {
            EnableWindow(GetDlgItem(window, IDC_MAKING_CANCEL), FALSE);
            return 0;
        }
    }
    // The user was told the files go; a stop that came after the last block cannot keep
    // that promise, so it is said what stays.
    if (wizard.stopRequested && wizard.stopMeantMaking && !wizard.madeFiles.empty())
        notice(window, wizard.text(kMadeBeforeStop) + "\n" + wizard.madeFiles.front());
    return 1;
}

int32_t makerTimerHandler(HWND window, UINT, WPARAM timer, LPARAM) {
    // Only the progress timer is handled here.
    if (timer != kProgressTimer) return 1;
    const MakerWizard& wizard = makerWizard();
    // Updated only while the making page is shown. The elapsed time is an unsigned DWORD
    // difference, so it stays right across a wrap of GetTickCount.
    if (GetDlgItem(window, IDC_MAKING_STATUS))
        setItemText(window, IDC_MAKING_STATUS,
                    progressLine(wizard, wizard.done, wizard.total, GetTickCount() - wizard.startedAt));
    return 0;
}

int32_t makerDropHandler(HWND window, UINT, WPARAM wParam, LPARAM) {
    using DragFinishCall = void(WINAPI*)(HDROP);
    // Looked up once from shell32. If it is not found, the drop handle is left unfinished.
    static const DragFinishCall dragFinish =
        systemCall<DragFinishCall>(loadSystemLibrary("shell32.dll"), "DragFinish");
    const HDROP drop = reinterpret_cast<HDROP>(wParam);
    std::string path;
    if (hasWideCalls() && wideCalls().DragQueryFileW) {
        // A first call with no buffer gives the length of the first file's name in characters,
        // without the terminator. The second call must return that same length.
        const UINT length = wideCalls().DragQueryFileW(drop, 0, nullptr, 0);
        // The extra element holds the terminating NUL that the call writes.
        std::u16string name(length + 1, u'\0');
        if (length && wideCalls().DragQueryFileW(drop, 0, wideChars(name.data()), length + 1) == length)
            path = wideToUtf8(std::u16string_view(name.data(), length));
    }
    // The drop is finished whether or not a path was read.
    if (dragFinish) dragFinish(drop);
    // Only while the choices can still change: not while making, nor after.
    if (!path.empty() && !makerWizard().jobRunning && !GetDlgItem(window, IDC_DONE_NEXT))
        chooseInput(window, path);
    return 0;
}

int32_t makerDefaultButtonHandler(HWND window, UINT, WPARAM, LPARAM) {
    // The first enabled Next button found is reported as MAKELONG(id, DC_HASDEFID), the
    // DM_GETDEFID reply. The value is passed by throwing an int32_t, not by returning it; 1 is
    // returned when no such button exists.
    for (int id :
         {IDC_FILE_NEXT, IDC_SIZE_NEXT, IDC_PROTECT_NEXT, IDC_FOLDER_NEXT, IDC_SUMMARY_NEXT, IDC_DONE_NEXT})
        if (const HWND button = GetDlgItem(window, id); button && IsWindowEnabled(button))
            throw int32_t(MAKELONG(id, DC_HASDEFID));
    return 1;
}

} // namespace zrk::maker
