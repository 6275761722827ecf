// zrk repair: rebuilds the missing and damaged volume files from the recovery files,
// without the key.
#include <iostream>

#include "archive/split_archive.h"
#include "commands.h"
#include "interrupt.h"
#include "progress_bar.h"
#include "recovery/recovery_repair.h"
#include "recovery_report.h"
#include "stream/paths.h"
#include "stream/system_error.h"
#include "tool_support.h"

namespace zrk::tool {

// Every check that can refuse the request runs before anything is written: the program is opened,
// the output folder is checked, the scan is made and judged, and only then is a folder created and
// volumes rebuilt.
int runRepair(const RepairRequest& request) {
    const std::string path = corePath(request.executable);
    if (!pathExists(path)) throw ToolError(request.executable + ": no such file");
    {
        // The recovery files name their archive by the program's records.
        SplitArchive archive;
        // Opening with an empty Key is enough to tell an archive's program from any other file;
        // any result other than Opened is refused here.
        if (archive.open(path, Key()) != SplitArchive::OpenResult::Opened)
            throw ToolError(shownPath(path) + ": not an archive's program");
        // An archive offset of zero is treated as a volume file given in place of the program,
        // which carries the archive after its stub.
        if (archive.archiveOffset() == 0)
            throw ToolError(shownPath(path) + ": is a volume; give the archive's program (<name>.exe)");
    }
    // Without -o the rebuilt volume files go into the folder that holds the program.
    const std::string folder =
        request.outputFolder.empty() ? parentFolder(path) : corePath(request.outputFolder);
    if (pathExists(folder) && !(getAttributes(folder) & kAttributeFolder))
        throw ToolError(shownPath(folder) + ": is a file, not a folder (given with -o)");

    RecoveryScan scan;
    try {
        scan = scanWithProgress(path);
    } catch (const Interrupted&) {
        throw Interrupted("interrupted; nothing was written");
    }
    if (!scan.error.empty()) throw ToolError(shownPath(scan.error));
    printNotes(scan);
    if (!scan.table)
        throw ToolError(shownPath(parentFolder(path)) + ": holds no recovery files of " + baseName(path) +
                        "; they are made by split with --recovery");
    for (const std::string& line : recoveryLines(scan)) std::cout << line << "\n";
    const uint32_t count = uint32_t(scan.table->volumes.size());
    // A sound archive returns here, before the output folder is created, so repair with nothing to
    // do creates no folder.
    if (scan.volumesToRebuild() == 0) {
        std::cout << "all " << count << (count == 1 ? " volume" : " volumes")
                  << " sound; nothing to repair\n";
        return 0;
    }
    // An unrepairable scan ends with the same verdict text that repairVerdict gives for reports.
    if (!scan.repairable()) throw ToolError(repairVerdict(scan));
    if (!pathExists(folder) && !createFolder(folder))
        throw ToolError(shownPath(folder) + ": cannot create the folder: " + lastSystemErrorText());

    ProgressBar bar("repair");
    uint64_t done = 0;
    RepairResult result;
    try {
        // The callback adds each call's bytes to a running total and measures the bar against the
        // largest volume; throwIfInterrupted inside it carries Ctrl-C out of repairVolumes as an
        // exception.
        result = repairVolumes(systemFileSystem(), scan, path, folder, [&](uint64_t bytes) {
            done += bytes;
            bar.update(done, scan.table->largestVolume());
            throwIfInterrupted();
        });
    } catch (const Interrupted&) {
        bar.finish();
        throw Interrupted("interrupted; no volume file was written or replaced");
    }
    bar.finish();
    std::string leftovers;
    // The first leftover brings the "; could not remove " prefix and later ones a comma, so
    // leftovers a and b give "; could not remove a, b"; they are shown only when the repair
    // reports an error.
    for (const std::string& file : result.leftovers)
        leftovers += (leftovers.empty() ? "; could not remove " : ", ") + shownPath(file);
    if (!result.error.empty()) throw ToolError(shownPath(result.error) + leftovers);
    for (const std::string& rebuilt : result.rebuilt) std::cout << "rebuilt " << shownPath(rebuilt) << "\n";
    std::cout << "all " << count << (count == 1 ? " volume" : " volumes") << " of " << baseName(path)
              << " are whole"
              << (request.outputFolder.empty() ? "" : " with the rebuilt files in " + shownPath(folder))
              << "\n";
    return 0;
}

} // namespace zrk::tool
