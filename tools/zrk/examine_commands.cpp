// zrk info and zrk verify: what an archive holds and whether its volumes are whole,
// found the way the combine finds them (by content, first match per index).
#include <ctime>
#include <iostream>
#include <optional>

#include "archive/archive_records.h"
#include "archive/archive_status.h"
#include "archive/split_archive.h"
#include "commands.h"
#include "crc_sink.h"
#include "interrupt.h"
#include "progress_bar.h"
#include "recovery_report.h"
#include "stream/paths.h"
#include "text/text_format.h"
#include "tool_support.h"

namespace zrk::tool {
namespace {

// What info and verify show of one archive, filled in by Inspection. When the archive is encrypted
// and no key is given, only path, isVolume and encrypted are set and unlocked stays false, so
// name, header, date and volumes must then be left unread.
struct ArchiveView {
    std::string path;
    std::string name;
    bool encrypted = false;
    bool unlocked = false;  // the header and name could be read
    // Set when the archive starts at offset 0 of its file; when it starts further in, info shows
    // it as an executable.
    bool isVolume = false;
    ArchiveHeader header;
    DateRecord date;
    VolumeSet volumes;
};

// An archive opened for a look.
struct Inspection {
    // Declared before view and kept open after construction, because checkVolumes reads the pieces
    // through this same archive.
    SplitArchive archive;
    ArchiveView view;

    // Works in steps, and each failure throws a ToolError naming the path. It returns early, with
    // unlocked false, for an encrypted archive with no key. Otherwise unlocked is set only once
    // both the name and the header are read, and the volumes are listed last because the listing
    // takes the header.
    Inspection(const std::string& path, const Key& key) {
        view.path = path;
        openArchive(archive, path, key);
        view.isVolume = archive.archiveOffset() == 0;  // a volume starts with its description
        uint32_t flag = 0;
        // The return value says only whether the check worked; the answer itself comes back
        // through flag.
        if (!archive.isEncrypted(flag)) throw ToolError(failureReason(archive, path));
        view.encrypted = flag != 0;
        if (view.encrypted && !key.given()) return;
        view.name = archive.readArchiveInfo(path);
        // An empty name is treated as a failed read.
        if (view.name.empty()) throw ToolError(failureReason(archive, path));
        if (!archive.readArchiveHeader(view.header, view.date, path))
            throw ToolError(failureReason(archive, path));
        view.unlocked = true;
        view.volumes = archive.listVolumes(view.header);
    }
};

// FILETIME ticks are 100 ns, so dividing by 10^7 gives seconds, and 11644473600 is the gap in
// seconds to the Unix epoch. For example, 116444736000000000 ticks give 0 seconds, the Unix epoch
// itself.
std::string fileTimeText(uint64_t fileTime) {
    if (fileTime == 0) return "not stored";
    const int64_t seconds = int64_t(fileTime / 10000000u) - 11644473600;
    const std::time_t t = std::time_t(seconds);
    const std::tm* utc = std::gmtime(&t);
    // gmtime gives null for a time it cannot represent, and then the raw tick count is shown
    // instead.
    if (!utc) return formatText("%llu (FILETIME)", static_cast<unsigned long long>(fileTime));
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", utc);
    return text;
}

// Names each known bit that is set, in table order, after the hex value: 0x21 gives "0x00000021
// (read-only, archive)". Unknown bits show only in the hex.
std::string attributeText(uint32_t attributes) {
    static const std::pair<uint32_t, const char*> kNames[] = {
        {0x01, "read-only"}, {0x02, "hidden"}, {0x04, "system"}, {0x20, "archive"}, {0x80, "normal"}};
    std::string names;
    for (const auto& [bit, name] : kNames)
        if (attributes & bit) names += std::string(names.empty() ? "" : ", ") + name;
    return formatText("0x%08X", unsigned(attributes)) + (names.empty() ? "" : " (" + names + ")");
}

// Any code other than an open or CRC failure reads as a read error.
std::string pieceProblem(uint32_t code) {
    switch (code) {
    case ARCERR_OPEN:
        return "cannot be opened";
    case ARCERR_CRC:
        return "CRC error, the data is damaged";
    default:
        return "read error (cut short or damaged)";
    }
}

// Result of checkVolumes. It holds one line per found volume or missing run, the reason for the
// first problem, the number of problem volumes (each missing index counted), the data bytes of all
// found volumes whether sound or not, and the CRC over the plain bytes read.
struct VolumeCheck {
    std::vector<std::string> lines;
    std::string firstProblem;
    uint64_t problems = 0;
    uint64_t stored = 0;
    uint32_t fileCrc = 0;
};

// Calls present(index, volume) for each volume found and missing(first, last) for each
// run of missing indices, in index order: a damaged count of billions of volumes costs
// one line, not billions.
template <class Present, class Missing>
void walkVolumes(const VolumeSet& set, Present present, Missing missing) {
    // next is the lowest index not yet accounted for. The gap test relies on found yielding
    // indices in increasing order. With count 5 and found {1, 3}, the calls are missing(0,0),
    // present(1), missing(2,2), present(3), missing(4,4).
    uint32_t next = 0;
    for (const auto& [index, volume] : set.found) {
        if (index > next) missing(next, index - 1);
        present(index, volume);
        next = index + 1;
    }
    // Covers the indices after the last found one; if next has reached count there is nothing left
    // to report.
    if (next < set.count) missing(next, set.count - 1);
}

// "  3/9  " for one volume, "  3-5/9  " for a run.
std::string volumesText(uint32_t first, uint32_t last, uint32_t count) {
    // Takes zero-based indices and shows them one-based: first 2, last 4 and count 9 give "  3-5/9
    // ".
    return first == last ? formatText("  %u/%u  ", unsigned(first + 1), unsigned(count))
                         : formatText("  %u-%u/%u  ", unsigned(first + 1), unsigned(last + 1), unsigned(count));
}

// Reads every volume found for the view: presence, the data CRCs and, through the
// plain bytes, the CRC of the original file.
void checkVolumes(Inspection& inspection, ProgressBar& bar, VolumeCheck& result) {
    SplitArchive& archive = inspection.archive;
    const ArchiveView& view = inspection.view;
    const uint32_t count = view.volumes.count;
    uint64_t total = 0;
    // The bar's total is the data size of the found volumes only, so it measures what can actually
    // be read.
    for (const auto& found : view.volumes.found) total += found.second.header.volumeDataSize();
    // An interrupt is noticed here, between reads, and is thrown out through readPiece and
    // walkVolumes up to runVerify.
    archive.setProgressCallback([&bar, total](uint64_t done, uint64_t, SplitArchive&) {
        bar.update(done, total);
        throwIfInterrupted();
        return int32_t(1);
    });
    // One sink is shared by every piece, written in index order, so its CRC stands for the
    // original file only when all pieces are present and sound; runVerify checks that first.
    CrcSink sink;
    auto present = [&](uint32_t i, const VolumeSet::Volume& volume) {
        const std::string which = volumesText(i, i, count);
        // Only a result of 1 counts as sound; any other value is taken as damage.
        const bool sound = archive.readPiece(i, volume, sink) == 1;
        // Counted whether the piece is sound or not; the total is compared with the file size only
        // after every piece has passed.
        result.stored += volume.header.volumeDataSize();
        if (sound) {
            result.lines.push_back(which + "ok       " + baseName(volume.path));
            return;
        }
        // When no failure was recorded, the problem is taken to be a read error.
        const uint32_t code = archive.failure() ? archive.failure()->code : ARCERR_READ;
        const std::string problem = pieceProblem(code);
        result.lines.push_back(which + "DAMAGED  " + baseName(volume.path) + ": " + problem);
        // The post-increment means firstProblem is set only by the first problem volume.
        if (result.problems++ == 0) result.firstProblem = shownPath(volume.path) + ": " + problem;
    };
    auto missing = [&](uint32_t first, uint32_t last) {
        result.lines.push_back(volumesText(first, last, count) + "MISSING");
        // A missing run sets the reason only if nothing went wrong before it; the reason names the
        // first missing volume, one-based, and the folder that was searched.
        if (result.problems == 0)
            result.firstProblem = formatText("volume %u of %u is missing from %s", unsigned(first + 1), unsigned(count),
                                             shownPath(parentFolder(view.path)).c_str());
        // Widened before adding 1, so a run across the whole uint32_t range cannot wrap around to
        // 0.
        result.problems += uint64_t(last - first) + 1;
    };
    walkVolumes(view.volumes, present, missing);
    // Read after the walk, so it covers the plain bytes of every piece that was read.
    result.fileCrc = sink.crc();
    bar.finish();
}

} // namespace

int runInfo(const InspectRequest& request) {
    const std::string path = corePath(request.path);
    const Key key = readKey(request.key, false);
    Inspection inspection(path, key);
    const ArchiveView& view = inspection.view;

    // The label comes from the archive offset: 0 means a volume, and anything further in means an
    // executable.
    std::cout << "archive:    " << shownPath(path) << (view.isVolume ? " (volume)" : " (executable)") << "\n";
    std::cout << "encrypted:  " << (view.encrypted ? "yes" : "no") << "\n";
    if (!view.unlocked) {
        std::cout << "The rest is encrypted: give --password-prompt, --password-file or -k to show it.\n";
        return 0;
    }
    const uint32_t count = view.header.volumeCount();
    // The header's volume index is zero-based and is shown one-based.
    if (view.isVolume)
        std::cout << "this is:    volume " << view.header.volumeIndex() + 1 << " of " << count << "\n";
    std::cout << "file name:  " << view.name << "\n";
    std::cout << "size:       " << sizeText(view.header.fileSize()) << "\n";
    std::cout << "volumes:    " << count << "\n";
    std::cout << "modified:   " << fileTimeText(view.date.lastWriteTime()) << "\n";
    std::cout << "attributes: " << attributeText(view.date.attributes()) << "\n";
    // Counts each absent index rather than each run, so the summary is given in volumes.
    uint64_t missing = 0;
    std::cout << "volumes in " << shownPath(parentFolder(path)) << ":\n";
    walkVolumes(
        view.volumes,
        [&](uint32_t i, const VolumeSet::Volume& volume) {
            std::cout << volumesText(i, i, count) << "present  " << baseName(volume.path) << "\n";
        },
        [&](uint32_t first, uint32_t last) {
            std::cout << volumesText(first, last, count) << "missing\n";
            missing += uint64_t(last - first) + 1;
        });
    // Files that could not be opened or read are listed after the walk, apart from the indexed
    // lines.
    for (const std::string& unreadable : view.volumes.unreadable)
        std::cout << "  unreadable  " << baseName(unreadable) << " (cannot be opened or read)\n";
    std::cout << (missing == 0 ? std::string("all volumes present")
                               : formatText("%llu of %u volumes missing", static_cast<unsigned long long>(missing),
                                            unsigned(count)))
              << "\n";
    // info exits with 0 even when volumes are missing; only verify fails on them.
    return 0;
}

// The recovery files of the program at `path`, with the notes on those passed over;
// none for a volume, which names no program, or where there are none.
std::optional<RecoveryScan> recoveryOf(const ArchiveView& view) {
    // A volume file names no program, so there is nothing to scan.
    if (view.isVolume) return std::nullopt;
    // Notes on passed-over recovery files are printed even when no table is found.
    RecoveryScan scan = scanWithProgress(view.path);
    printNotes(scan);
    if (!scan.table) return std::nullopt;
    return scan;
}

void printRecovery(const RecoveryScan& scan) {
    for (const std::string& line : recoveryLines(scan)) std::cout << line << "\n";
    std::cout << "recovery: " << repairVerdict(scan) << "\n";
}

int runVerify(const InspectRequest& request) {
    const std::string path = corePath(request.path);
    const Key key = readKey(request.key, false);
    Inspection inspection(path, key);
    const ArchiveView& view = inspection.view;
    // A lambda, so that both interrupt paths throw the same message.
    auto interrupted = [&] {
        return Interrupted("interrupted; " + shownPath(path) + " was not checked to the end (verify writes nothing)");
    };
    // Without a key, only the recovery table can check the volume files; with no table there is
    // nothing that can be checked, which is an error.
    if (!view.unlocked) {
        // The recovery table checks the volume files as stored, which needs no key.
        std::optional<RecoveryScan> recovery;
        try {
            recovery = recoveryOf(view);
        } catch (const Interrupted&) {
            throw interrupted();
        }
        if (!recovery)
            throw ToolError(shownPath(path) +
                            ": the archive is encrypted; give --password-prompt, --password-file or -k");
        printRecovery(*recovery);
        // Any volume that needs rebuilding makes verify fail, with the verdict as its reason.
        if (recovery->volumesToRebuild() != 0) throw ToolError(repairVerdict(*recovery));
        std::cout << "the volume files are as they were made; give --password-prompt, --password-file or -k to "
                     "check their contents too\n";
        return 0;
    }

    ProgressBar bar("verify");
    VolumeCheck check;
    std::optional<RecoveryScan> recovery;
    // The volume reads and the recovery scan share one try, so an interrupt in either is reported
    // the same way, with the bar's line ended first.
    try {
        checkVolumes(inspection, bar, check);
        recovery = recoveryOf(view);
    } catch (const Interrupted&) {
        bar.finish();
        throw interrupted();
    }
    const uint32_t count = view.header.volumeCount();
    // Every line is printed before any error is thrown, so all problem volumes are listed, not
    // only the first.
    for (const std::string& line : check.lines) std::cout << line << "\n";
    if (recovery) printRecovery(*recovery);
    if (check.problems != 0) {
        // One damaged volume and a run of three missing give 4, so " (4 volumes have problems)" is
        // added to the first reason.
        if (check.problems > 1) check.firstProblem += formatText(" (%llu volumes have problems)", static_cast<unsigned long long>(check.problems));
        throw ToolError(check.firstProblem);
    }
    // Every piece is sound; together they must make the original (a stored CRC of 0:
    // none was stored).
    const uint32_t storedCrc = view.date.fileCrc();
    // Sizes are compared before the CRC, because pieces that are each sound can still fail to
    // cover the whole file.
    if (check.stored != view.header.fileSize())
        throw ToolError(shownPath(path) + ": the volumes do not add up to the original file: " +
                        formatText("%llu bytes for %llu", static_cast<unsigned long long>(check.stored),
                                   static_cast<unsigned long long>(view.header.fileSize())));
    if (storedCrc != 0 && check.fileCrc != storedCrc)
        throw ToolError(shownPath(path) + ": the volumes do not add up to the original file (its CRC differs)");
    // Says "volume" in the singular only when count is 1.
    std::cout << "all " << count << (count == 1 ? " volume" : " volumes") << " sound; " << view.name << " ("
              << sizeText(check.stored) << ") can be rebuilt\n";
    return 0;
}

} // namespace zrk::tool
