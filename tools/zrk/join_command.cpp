// zrk join: the combine the Windows program runs, into a folder of the user's choice.
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#include "archive/archive_status.h"
#include "archive/combine_repair.h"
#include "archive/split_archive.h"
#include "commands.h"
#include "interrupt.h"
#include "progress_bar.h"
#include "stream/paths.h"
#include "stream/system_error.h"
#include "text/text_format.h"
#include "tool_support.h"

namespace zrk::tool {
namespace {

// The output folders a join made; a join that fails takes them away again (only while
// they are empty: nothing of anyone else's goes with them).
struct MadeFolders {
    std::vector<std::string> folders;  // the deepest first
    bool keep = false;

    ~MadeFolders() {
        if (keep) return;
        std::error_code ignored;
        for (const std::string& folder : folders) std::filesystem::remove(hostOf(folder), ignored);
    }

    void make(const std::string& folder) {
        if (pathExists(folder)) {
            if (!(getAttributes(makeAbsolute(folder)) & kAttributeFolder))
                throw ToolError(shownPath(folder) + ": is not a folder");
            return;
        }
        for (std::string missing = folder; !missing.empty() && !pathExists(missing); missing = parentFolder(missing)) {
            folders.push_back(missing);
            if (parentFolder(missing) == missing) break;
        }
        if (createFolder(folder)) return;
        const uint32_t error = lastSystemError();
        throw ToolError(shownPath(folder) + ": cannot create the folder (" + systemErrorText(error) + ")");
    }
};

} // namespace

int runJoin(const JoinRequest& request) {
    const std::string exe = corePath(request.executable);
    const Key key = readKey(request.key, false);
    SplitArchive archive;
    openArchive(archive, exe, key);

    const std::string name = archive.readArchiveInfo(exe);
    if (name.empty()) throw ToolError(failureReason(archive, exe));

    const std::string folder = request.outputFolder.empty() ? parentFolder(exe) : corePath(request.outputFolder);
    const std::string target = joinPath(folder, name);
    // Even --force never puts the rebuilt file over the program or a volume: the
    // archive would be lost with the first byte written.
    ArchiveHeader header;
    DateRecord date;
    if (archive.readArchiveHeader(header, date, exe)) {
        const std::string own = archive.archiveFileAt(target, archive.listVolumes(header));
        if (!own.empty())
            throw ToolError(shownPath(target) + ": is a file of the archive itself (" + shownPath(own) +
                            "); give another output folder with -o");
    }
    MadeFolders made;
    made.make(folder);
    const EntryKind existing = entryKind(target);
    if (existing == EntryKind::Folder) throw ToolError(shownPath(target) + ": is a folder");
    if (existing == EntryKind::Other)
        throw ToolError(shownPath(target) + ": is a link, a device or a pipe, not a file; it is not replaced");
    if (existing == EntryKind::File && !request.force)
        throw ToolError(shownPath(target) + ": already exists (use --force to replace it)");
    const std::string targetState =
        shownPath(target) + (existing == EntryKind::File ? " is unchanged" : " was not made");

    ProgressBar bar("join");
    archive.setTargetPath(target);
    // The part file's name is known once the combine has made it; from then on a
    // second Ctrl-C removes it before the program ends.
    std::optional<RemoveOnHardInterrupt> hard;
    // The combine goes on while its progress call returns; Ctrl-C leaves it by the
    // exception, after the block in hand, and the combine removes its part file on
    // the way out.
    archive.setProgressCallback([&bar, &hard](uint64_t done, uint64_t total, SplitArchive& a) {
        if (!hard && !a.partPath().empty()) hard.emplace(a.partPath());
        bar.update(done, total);
        throwIfInterrupted();
        return int32_t(1);
    });
    auto attempt = [&] {
        try {
            return archive.combine();
        } catch (const Interrupted&) {
            bar.finish();
            hard.reset();
            // Bytes were written only once the combine had made its part file.
            const std::string& part = archive.partPath();
            std::string what = "no part file had been written";
            if (!part.empty())
                what = pathExists(part) ? "the part file " + shownPath(part) + " could not be removed"
                                        : "the part file was removed";
            std::string reason = "interrupted";
            if (archive.doneBytes() != 0)
                reason += " after " + sizeText(archive.doneBytes()) + " of " + sizeText(archive.totalBytes());
            throw Interrupted(reason + "; " + what + "; " + targetState);
        }
    };
    int ok = attempt();
    hard.reset();
    bar.finish();
    // Volumes missing or damaged: the recovery files beside the program may rebuild
    // them, into the output folder, for the next attempt. Its files go with it, before
    // the folders made for the join.
    std::optional<CombineRepair> repair;
    if (!ok && CombineRepair::mayMend(*archive.failure())) {
        const std::string reason = failureReason(archive, exe);
        repair.emplace(systemFileSystem(), exe, folder);
        ProgressBar repairBar("repair");
        archive.setProgressCallback([&repairBar, &hard](uint64_t done, uint64_t total, SplitArchive& a) {
            if (!hard && !a.partPath().empty()) hard.emplace(a.partPath());
            repairBar.update(done, total);
            throwIfInterrupted();
            return int32_t(1);
        });
        try {
            ok = repair->combineAgain(archive, [&](uint64_t done, uint64_t total) {
                repairBar.update(done, total);
                throwIfInterrupted();
            });
        } catch (const Interrupted&) {
            repairBar.finish();
            hard.reset();
            throw Interrupted("interrupted while repairing from the recovery files; " + targetState);
        }
        hard.reset();
        repairBar.finish();
        for (const std::string& note : repair->notes()) std::cerr << "zrk: note: " << note << "\n";
        switch (repair->outcome()) {
        case CombineRepair::Outcome::NoRecovery:
        case CombineRepair::Outcome::Sound:
            throw ToolError(reason + "; " + targetState);
        case CombineRepair::Outcome::Unrepairable:
            throw ToolError(reason + formatText("; %u %s missing or damaged, and the %u recovery %s present can "
                                                "repair at most %u; ",
                                                unsigned(repair->lostVolumes()),
                                                repair->lostVolumes() == 1 ? "volume is" : "volumes are",
                                                unsigned(repair->recoveryFiles()),
                                                repair->recoveryFiles() == 1 ? "file" : "files",
                                                unsigned(repair->mostRepairable())) +
                            targetState);
        case CombineRepair::Outcome::Failed:
            throw ToolError(reason + "; the repair from the recovery files failed: " + repair->error() + "; " +
                            targetState);
        case CombineRepair::Outcome::Rebuilt:
            break;
        }
        if (ok)
            std::cout << "repaired " << (repair->rebuiltVolumes().size() == 1 ? "volume " : "volumes ")
                      << repair->rebuiltList() << " from the recovery files\n";
    }
    if (!ok) throw ToolError(failureReason(archive, exe) + "; " + targetState);
    made.keep = true;
    std::cout << "rebuilt " << shownPath(target) << " (" << sizeText(archive.totalBytes()) << ")\n";
    return 0;
}

} // namespace zrk::tool
