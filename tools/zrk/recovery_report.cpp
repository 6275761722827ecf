// Describing a recovery scan (see recovery_report.h).
#include "recovery_report.h"

#include <iostream>

#include "commands.h"
#include "interrupt.h"
#include "progress_bar.h"
#include "stream/paths.h"
#include "text/text_format.h"
#include "tool_support.h"

namespace zrk::tool {
namespace {

// "5, 9, 12" for at most eight slices, then how many more.
std::string sliceList(const std::vector<uint32_t>& slices) {
    // Slices are counted from 1 in the text: {4, 8, 11} gives "5, 9, 12". Ten slices give the
    // first eight and then " and 2 more".
    std::string text;
    for (size_t i = 0; i < slices.size() && i < 8; ++i)
        text += (i ? ", " : "") + std::to_string(slices[i] + 1);
    if (slices.size() > 8) text += formatText(" and %u more", unsigned(slices.size() - 8));
    return text;
}

std::string filesPresent(size_t count) {
    return formatText("%u recovery %s present", unsigned(count), count == 1 ? "file" : "files");
}

} // namespace

// An interrupt thrown from the callback leaves through the exception, and the bar's destructor
// still ends its line.
RecoveryScan scanWithProgress(const std::string& path) {
    ProgressBar bar("recovery check");
    RecoveryScan scan = scanRecovery(systemFileSystem(), path, [&](uint64_t done, uint64_t total) {
        bar.update(done, total);
        throwIfInterrupted();
    });
    bar.finish();
    return scan;
}

std::vector<std::string> recoveryLines(const RecoveryScan& scan) {
    std::vector<std::string> lines;
    // The caller must pass a scan that has a table; it is dereferenced without a check.
    const RecoveryTable& table = *scan.table;
    const uint32_t count = uint32_t(table.volumes.size()), slices = table.sliceCount();
    lines.push_back(formatText("recovery files: %u present, for %u %s of %s in each volume file",
                               unsigned(scan.sources.size()), unsigned(slices),
                               slices == 1 ? "slice" : "slices", sizeText(table.sliceSize()).c_str()));
    for (const RecoveryScan::Source& source : scan.sources) {
        const uint32_t damaged = source.damagedCount();
        lines.push_back("  " + baseName(source.path) +
                        (damaged == 0
                             ? std::string(": sound")
                             : formatText(": %u of %u slices damaged", unsigned(damaged), unsigned(slices))));
    }
    for (uint32_t v = 0; v < count; ++v) {
        const RecoveryScan::Volume& volume = scan.volumes[v];
        // Volumes that need no rebuild are skipped. Of the rest, one that is present with no
        // damaged slice can only be longer than it was made.
        if (!volume.needsRebuild(table, v)) continue;
        const std::string which = formatText("  volume %u/%u  ", unsigned(v + 1), unsigned(count));
        if (!volume.present())
            lines.push_back(which + "missing");
        else if (!volume.damaged.empty())
            lines.push_back(which + baseName(volume.path) + ": damaged slices " + sliceList(volume.damaged));
        else
            lines.push_back(which + baseName(volume.path) + ": longer than it was made");
    }
    return lines;
}

std::string repairVerdict(const RecoveryScan& scan) {
    const uint32_t rebuild = scan.volumesToRebuild();
    const std::string volumes =
        formatText("%u %s", unsigned(rebuild), rebuild == 1 ? "volume is" : "volumes are");
    // Checked before repairable(), so a sound archive never gets the repair wording.
    if (rebuild == 0) return "every volume file matches the recovery table";
    if (scan.repairable())
        return volumes + " missing or damaged; can be repaired with the " + filesPresent(scan.sources.size());
    return volumes + " missing or damaged; the " + filesPresent(scan.sources.size()) +
           formatText(" can repair at most %u", unsigned(scan.mostRepairable)) +
           (scan.unrepairableStripes < scan.table->sliceCount()
                ? formatText(" in %u of the stripes", unsigned(scan.unrepairableStripes))
                : "");
}

void printNotes(const RecoveryScan& scan) {
    // Uses the same "zrk: note: " prefix that join gives to its repair notes.
    for (const std::string& note : scan.notes) std::cerr << "zrk: note: " << note << "\n";
}

} // namespace zrk::tool
