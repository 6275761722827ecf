// The maker's job. A stop asked for leaves the writer by an exception at its next
// block; the writer then removes every file it made and puts back what it replaced.
#include "maker/maker_job.h"

#include "archive/archive_writer.h"
#include "english_messages.h"
#include "maker/archive_check.h"
#include "stream/paths.h"
#include "stub_search.h"
#include "text/call_wrappers_win32.h"
#include "window/progress_animation.h"

namespace zrk::maker {
namespace {

// Empty marker type that report throws to unwind out of the writer or the check once a stop is
// requested; makingThreadStep catches it, so a stopped job ends with no failure message.
struct MakingStopped {};

// Serves as the progress callback for both phases. The stop flag is tested before anything is
// stored, so a stop takes effect at the next progress call. Otherwise the counts are copied to the
// wizard and to the progress animation that draws the bar.
void report(MakerWizard& wizard, uint64_t done, uint64_t total) {
    if (wizard.stopRequested) throw MakingStopped();
    wizard.done = done;
    wizard.total = total;
    progressAnimation().progressDone = done;
    progressAnimation().progressTotal = total;
}

// Zeroes the counts and restarts the clock, so the progress line's elapsed time and rate count
// from this phase only. A verify is not timed together with the making that came before it.
void startPhase(MakerWizard& wizard) {
    wizard.done = 0;
    wizard.total = 0;
    wizard.startedAt = GetTickCount();
}

// Builds the reading key from the same protection choice that make passes to the writer; with no
// protection this is a default Key.
Key chosenKey(const MakerWizard& wizard) {
    if (wizard.protection == Protection::Password) return Key::password(wizard.password);
    if (wizard.protection == Protection::KeyFile) return Key::keyFile(wizard.keyFilePath);
    return Key();
}

// "" when made; otherwise why not.
std::string make(MakerWizard& wizard) {
    const SplitPlan plan = wizard.plan();
    ArchiveWriterOptions options;
    options.inputPath = wizard.inputPath;
    options.stubPath = stubPath(wizard.x64);
    options.outputFolder = wizard.outputFolder;
    options.outputName = plan.stem;
    options.volumeSize = plan.volumeSize;
    options.volumeCount = plan.volumeCount;
    options.recoveryCount = plan.recoveryFiles;
    if (wizard.protection == Protection::Password) options.password = wizard.password;
    if (wizard.protection == Protection::KeyFile) options.keyFilePath = wizard.keyFilePath;
    options.messages = wizard.englishWizard ? tool::englishMessages() : MessageTable::shipped();
    options.settings.maskPassword = 1;
    // The lambda holds the wizard by reference, so every progress call from the writer goes
    // through report and can throw MakingStopped.
    options.progress = [&wizard](uint64_t done, uint64_t total) { report(wizard, done, total); };
    ArchiveWriter writer(std::move(options));
    startPhase(wizard);
    if (!writer.write()) {
        std::string reason = writer.error();
        // Each path that writer.leftovers() returns is added on its own line below the writer's
        // error text.
        for (const std::string& path : writer.leftovers()) reason += "\n" + path;
        return reason;
    }
    // The order is the executable first, then the volumes, then the recovery files; the check in
    // makingThreadStep reads front() as the archive to open.
    wizard.madeFiles = {writer.executablePath()};
    wizard.madeFiles.insert(wizard.madeFiles.end(), writer.volumePaths().begin(), writer.volumePaths().end());
    wizard.madeFiles.insert(wizard.madeFiles.end(), writer.recoveryPaths().begin(), writer.recoveryPaths().end());
    return "";
}

} // namespace

std::string stubPath(bool x64) {
    return joinPath(moduleFolder(), tool::stubName(x64 ? tool::StubArch::X64 : tool::StubArch::X86));
}

// The window handle arrives as an integer because the thread step takes a uintptr_t. Results from
// an earlier run are cleared so that a retry never shows stale ones.
void makingThreadStep(uintptr_t argument) {
    const HWND window = reinterpret_cast<HWND>(argument);
    MakerWizard& wizard = makerWizard();
    wizard.checkResult.clear();
    wizard.madeFiles.clear();
    std::string failure;
    try {
        failure = make(wizard);
        if (failure.empty() && wizard.verifyAfter) {
            // Set before CMD_SHOW_MAKING is posted, so the rebuilt making page shows the verifying
            // heading.
            wizard.verifying = true;
            startPhase(wizard);
            PostMessageA(window, WM_COMMAND, CMD_SHOW_MAKING, 0);
            const std::string problem =
                checkArchive(wizard.madeFiles.front(), chosenKey(wizard),
                             [&wizard](uint64_t done, uint64_t total) { report(wizard, done, total); });
            wizard.checkResult =
                problem.empty() ? wizard.text(kVerified) : wizard.text(kVerifyFailed) + "\n" + problem;
        }
    } catch (const MakingStopped&) {
    }
    wizard.jobRunning = 0;
    // A stop lands here with failure still empty, because make never returned a value to assign.
    if (!failure.empty()) {
        // Kept for another try: the password too.
        SetForegroundWindow(window);
        messageBox(window, wizard.text(kMakeFailed) + "\n" + failure, (*wizard.messages)[kTextErrorCaption],
                   MB_OK);
        // Returns to the summary page with every choice intact.
        PostMessageA(window, WM_COMMAND, CMD_SHOW_SUMMARY, 0);
        return;
    }
    // The password is dropped after success or a stop; only a failure keeps it.
    wizard.forgetPassword();
    // The close that asked for the stop waits for this.
    if (wizard.stopRequested) {
        PostMessageA(window, WM_CLOSE, 0, 0);
        return;
    }
    PostMessageA(window, WM_COMMAND, CMD_SHOW_DONE, 0);
}

} // namespace zrk::maker
