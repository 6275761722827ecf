// The combine job, its progress sink and its status sink (see combine_job_win32.h).
#include "wizard/combine_job_win32.h"

#include "archive/combine_repair.h"
#include "error/error_reporter.h"
#include "recovery/recovery_scan.h"

#include "error/tql_exception.h"
#include "stream/paths.h"
#include "text/call_wrappers_win32.h"
#include "window/progress_animation.h"
#include "wizard/wizard_commands.h"
#include "wizard/wizard_pages.h"

#include <array>
#include <atomic>

namespace zrk {

namespace {

// A target that cannot be made shows the write error, and a refused target (the
// archive's own file) the abnormal archive, each with the file and the system's reason
// on the detail line: the payload's texts alone do not say which file or why.
constexpr std::array<StatusMessage, 16> kStatusTable{{
    {ARCNOTE_ENCRYPTED_ARCHIVE, kTextArchiveEncrypted, kTextNoticeCaption, false},
    {ARCNOTE_ENCRYPTED, kTextArchiveEncrypted, kTextNoticeCaption, false},
    {ARCERR_OPEN, kTextCannotOpenFile, kTextNoticeCaption, false},
    {ARCERR_READ, kTextReadError, kTextErrorCaption, true},
    {ARCERR_WRITE, kTextWriteError, kTextErrorCaption, true},
    {ARCERR_CREATE, kTextWriteError, kTextErrorCaption, true},
    {ARCERR_CREATE_FOLDER, kTextCannotCreateFolder, kTextErrorCaption, true},
    {ARCERR_NOT_FOUND, kTextFileNotFound, kTextErrorCaption, true},
    {ARCERR_KEY_ARCHIVE, kTextWrongKey, kTextErrorCaption, false},
    {ARCERR_KEY, kTextWrongKey, kTextErrorCaption, false},
    {ARCERR_CRC, kTextCrcError, kTextErrorCaption, true},
    {ARCERR_FORMAT_ARCHIVE, kTextUnknownArchiveFormat, kTextErrorCaption, false},
    {ARCERR_FORMAT, kTextUnknownFormat, kTextErrorCaption, true},
    {ARCERR_VERSION, kTextUnknownArchiveVersion, kTextErrorCaption, false},
    {ARCERR_BROKEN, kTextFileDamaged, kTextErrorCaption, true},
    {ARCERR_ABNORMAL, kTextArchiveAbnormal, kTextErrorCaption, true},
}};

HWND wizardHandle() { return combineWizard().window->handle(); }

std::atomic<bool> stopRequested{false};

// Thrown from the progress report through the combine, which cleans up on its way out.
struct CombineStopped {};

} // namespace

void requestCombineStop() { stopRequested = true; }

bool combineStopRequested() { return stopRequested; }

std::optional<StatusMessage> findStatusMessage(uint32_t code) {
    for (const StatusMessage& entry : kStatusTable)
        if (entry.code == code) return entry;
    return std::nullopt;
}

std::string statusBoxText(const MessageTable& table, const StatusMessage& entry, const std::string& detail) {
    std::string text = table[entry.text];
    if (entry.appendDetail) text += "\n" + detail;
    return text;
}

int32_t onCombineProgress(uint64_t done, uint64_t total, SplitArchive&) {
    if (stopRequested) throw CombineStopped();
    progressAnimation().progressDone = done;
    progressAnimation().progressTotal = total;
    return 1;
}

int32_t onArchiveStatus(uint32_t code, const std::string& detail, SplitArchive&) {
    const std::optional<StatusMessage> entry = findStatusMessage(code);
    if (!entry || stopRequested) return 0;
    const MessageTable& table = *combineWizard().messages;
    SetForegroundWindow(wizardHandle());
    messageBox(wizardHandle(), statusBoxText(table, *entry, detail), table[entry->caption], MB_OK);
    return 0;
}

Key wizardKey(const CombineWizard& wizard) {
    if (wizard.keyMode == 1) return Key::password(wizard.password);
    if (wizard.keyMode == 2) return Key::keyFile(wizard.keyFilePath);
    return Key();
}

SplitArchive& wizardArchive() {
    static SplitArchive archive;
    return archive;
}

SplitArchive& wizardArchiveFor(const CombineWizard& wizard, bool report) {
    SplitArchive& archive = wizardArchive();
    archive.setKey(wizardKey(wizard));
    archive.setProgressCallback(report ? SplitArchive::ProgressCallback(onCombineProgress) : nullptr);
    archive.setStatusCallback(report ? SplitArchive::StatusCallback(onArchiveStatus) : nullptr);
    return archive;
}

namespace {

void showBox(const std::string& text) {
    const MessageTable& table = *combineWizard().messages;
    SetForegroundWindow(wizardHandle());
    messageBox(wizardHandle(), text, table[kTextNoticeCaption], MB_OK);
}

// The combine, and where volumes are missing or damaged and recovery files lie beside
// the program, the repair and a second combine. The first attempt's reports wait then:
// a failure the repair mends is none to show. Without recovery files it is the combine
// alone, as it always was.
int combineOrRepair(SplitArchive& archive, const std::string& exe, const std::string& folder) {
    if (!hasRecoveryFiles(systemFileSystem(), exe)) return archive.combine();
    std::vector<std::pair<uint32_t, std::string>> held, later;
    auto holdIn = [&archive](std::vector<std::pair<uint32_t, std::string>>& list) {
        archive.setStatusCallback([&list](uint32_t code, const std::string& detail, SplitArchive&) {
            list.emplace_back(code, detail);
            return int32_t(0);
        });
    };
    auto show = [&archive](const std::vector<std::pair<uint32_t, std::string>>& list) {
        archive.setStatusCallback(onArchiveStatus);
        for (const auto& [code, detail] : list) onArchiveStatus(code, detail, archive);
    };
    holdIn(held);
    const int first = archive.combine();
    if (first == 1 || !CombineRepair::mayMend(*archive.failure())) {
        show(held);
        return first;
    }
    const MessageTable& table = *combineWizard().messages;
    CombineRepair repair(systemFileSystem(), exe, folder);
    holdIn(later);
    const int result =
        repair.combineAgain(archive, [&](uint64_t done, uint64_t total) { onCombineProgress(done, total, archive); });
    archive.setStatusCallback(onArchiveStatus);
    if (result == 1) {
        if (const std::string* text = table.extra(kTextRepairedVolumes)) showBox(*text + "\n" + repair.rebuiltList());
        return 1;
    }
    // A combine after a rebuild that still failed says why; otherwise the first
    // attempt's failure stands, and why the recovery files could not help.
    const CombineRepair::Outcome outcome = repair.outcome();
    if (outcome == CombineRepair::Outcome::Rebuilt) {
        show(later);
        return 0;
    }
    show(held);
    const std::string* cannot = table.extra(kTextCannotRepair);
    const std::string* lost = table.extra(kTextLostVolumes);
    const std::string* repairable = table.extra(kTextRepairableVolumes);
    if (outcome == CombineRepair::Outcome::Unrepairable && cannot && lost && repairable)
        showBox(*cannot + "\n" + *lost + " " + std::to_string(repair.lostVolumes()) + "\n" + *repairable + " " +
                std::to_string(repair.mostRepairable()));
    return 0;
}

} // namespace

int runCombineJob() {
    CombineWizard& wizard = combineWizard();
    wizard.jobRunning = 1;
    SplitArchive& archive = wizardArchiveFor(wizard, true);
    if (!archive.ready() && !archive.initialize()) return 0;
    const std::string exe = modulePath();
    std::string name;
    try {
        name = archive.readArchiveInfo(exe);
    } catch (const TqlZRKAFileReadError&) {
        // The executable could not be positioned at an offset just found in it: the
        // job cannot go on, and the exception must not end the combine thread.
        return 0;
    }
    // No name: its reason has been shown (a refused name as the abnormal archive), and
    // the folder itself must not become the target.
    if (name.empty()) return 0;
    archive.setTargetPath(joinPath(wizard.outputFolder, name));
    try {
        if (combineOrRepair(archive, exe, wizard.outputFolder) != 1) return 0;
    } catch (const CombineStopped&) {
        return 0;
    }
    wizard.jobRunning = 0;
    return 1;
}

void combineThreadStep(uintptr_t) {
    // Nothing the job throws may reach the system's frames of the thread: the
    // last-resort box, and the job has failed.
    int result = 0;
    try {
        result = runCombineJob();
    } catch (...) {
        reportCurrentException();
    }
    const HWND window = wizardHandle();
    if (result == 0) {
        // A stop the user asked for is no failure to tell about.
        if (!stopRequested) {
            const MessageTable& table = *combineWizard().messages;
            SetForegroundWindow(window);
            messageBox(window, table[kTextJobFailed], table[kTextNoticeCaption], MB_OK);
        }
        combineWizard().jobRunning = 0;
        PostMessageA(window, WM_CLOSE, 0, 0);
    } else if (stopRequested) {
        // Finished just as the close was confirmed: the close waits for this message.
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
    PostMessageA(window, WM_COMMAND, CMD_SHOW_FINISHED, 0);
}

} // namespace zrk
