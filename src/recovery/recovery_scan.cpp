// Scanning an archive's folder through its recovery files (see recovery_scan.h).
#include "recovery/recovery_scan.h"

#include <algorithm>

#include "recovery/recovery_identity.h"
#include "recovery/slice_io.h"
#include "stream/copy_buffer.h"
#include "stream/paths.h"
#include "text/text_format.h"

namespace zrk {
namespace {

// Checks read at most this much at a time into the one buffer scanRecovery allocates, so a piece
// may hold part of a slice or several slices.
constexpr uint64_t kCheckBlock = uint64_t(1) << 20;

// A recovery file of the archive, without its table: a folder of many would otherwise
// cost a table each. `set` is the digest of its table with its own index left out.
struct Found {
    std::string path;
    RecordDigest set{};
    uint32_t index = 0;
    uint64_t slicesPosition = 0;
};

// Takes the table by copy, so zeroing recoveryIndex leaves the caller's table alone; the recovery
// files of one set then hash alike although each stores its own index.
RecordDigest setDigest(RecoveryTable table) {
    table.recoveryIndex = 0;
    const std::vector<unsigned char> bytes = table.bytes();
    return recordDigest(bytes.data(), bytes.size());
}

// Which slices of the `length` bytes at `base` in `file` match `expected`. A read that
// fails or comes up short leaves the slices it covers unsound and goes on after it;
// what lies past the end of the file is not read at all (a table may claim anything).
std::vector<bool> checkSlices(FileStream& file, uint64_t base, uint64_t length, uint32_t shift,
                              const uint32_t* expected, unsigned char* buffer,
                              const std::function<void(uint64_t)>& tick) {
    // Rounds up: with shift 20 and a length of 2.5 MiB, two whole slices plus a remainder give 3.
    const uint32_t slices = uint32_t((length >> shift) + ((length & ((uint64_t(1) << shift) - 1)) != 0));
    std::vector<uint32_t> crcs(slices, 0);
    std::vector<bool> readable(slices, true);
    const Crc32 crc32;
    const uint64_t size = file.size();
    // The part of the range the file actually holds: base 100, file size 1100 and length 2000 give
    // 1000, and a base at or past the end gives 0.
    const uint64_t there = size > base ? std::min(length, size - base) : 0;
    // Only for a short file: every slice from the one holding byte `there` is unreadable; with
    // shift 10 and length 2048, there 1000 marks both slices, there 1024 only slice 1.
    for (uint64_t s = there >> shift; there < length && s < slices; ++s) readable[s] = false;
    for (uint64_t at = 0; at < there; at += kCheckBlock) {
        const uint64_t want = std::min(kCheckBlock, there - at);
        if (readBlock(file, base + at, want, buffer, want)) {
            addSliceCrcs(crc32, crcs.data(), shift, at, buffer, want);
        } else {
            // A failed read marks every slice the piece touches and the loop goes on: with shift
            // 19, a 1 MiB piece at 1 MiB covers slices 2 and 3.
            for (uint64_t s = at >> shift; s <= (at + want - 1) >> shift; ++s) readable[s] = false;
        }
        if (tick) tick(want);
    }
    std::vector<bool> sound(slices);
    // Sound means fully read with an accumulated CRC equal to the table's; a slice marked
    // unreadable fails whatever its partial CRC came to.
    for (uint32_t s = 0; s < slices; ++s) sound[s] = readable[s] && crcs[s] == expected[s];
    return sound;
}

// The recovery files of the archive with key `key` in `folder`, with a note for each
// one passed over.
std::vector<Found> findRecoveryFiles(FileSystem& files, const std::string& folder,
                                     const std::string& programPath, const RecordDigest& key,
                                     std::vector<std::string>& notes) {
    std::vector<FileEntry> entries;
    files.listFiles(folder, "*", entries);
    std::vector<Found> found;
    for (const FileEntry& entry : entries) {
        const std::string path = joinPath(folder, entry.name);
        // The program itself is skipped by path, and a file that cannot be opened is skipped
        // without a note.
        if (path == programPath) continue;
        std::unique_ptr<FileStream> file = files.open(path, ReadExisting);
        if (!file) continue;
        RecoveryFile recovery;
        std::string problem;
        switch (readRecoveryFile(*file, recovery, problem)) {
            case RecoveryRead::NotRecovery:
                break;
            case RecoveryRead::Unusable:
                notes.push_back(entry.name + ": a damaged recovery file (" + problem + "); passed over");
                break;
            case RecoveryRead::Read:
                // The key is the digest of the program's INFO record, so a table with another key
                // belongs to another archive.
                if (recovery.table.archiveKey != key)
                    notes.push_back(entry.name + ": a recovery file of another archive; passed over");
                else
                    found.push_back({path, setDigest(recovery.table), recovery.table.recoveryIndex,
                                     recovery.slicesPosition});
                break;
        }
    }
    return found;
}

} // namespace

// Drops the last extension, unless the only dot starts the name, and adds the 1-based index in at
// least three digits: "backup.exe" with index 0 gives "backup.001.zrd", and ".hidden" gives
// ".hidden.001.zrd".
std::string volumeFileName(const std::string& programPath, uint32_t index) {
    const std::string name = baseName(programPath);
    const size_t dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    return formatText("%s.%03u.zrd", stem.c_str(), unsigned(index + 1));
}

bool RecoveryScan::Volume::needsRebuild(const RecoveryTable& table, uint32_t index) const {
    // A volume must be rebuilt when it is missing, has any damaged slice, or is not the size the
    // table records.
    return !present() || !damaged.empty() || size != table.volumes[index].size;
}

uint32_t RecoveryScan::Source::damagedCount() const {
    return uint32_t(std::count(sound.begin(), sound.end(), false));
}

uint32_t RecoveryScan::volumesToRebuild() const {
    uint32_t count = 0;
    for (uint32_t v = 0; v < volumes.size(); ++v) count += volumes[v].needsRebuild(*table, v);
    return count;
}

bool RecoveryScan::lost(uint32_t index, uint32_t slice) const {
    const Volume& volume = volumes[index];
    // A slice past the volume's end is only padding and is never lost; otherwise it is lost when
    // the file is missing or the slice is in `damaged`, which scanRecovery fills in ascending
    // order as binary_search needs.
    if (table->sliceLength(table->volumes[index].size, slice) == 0) return false;
    return !volume.present() || std::binary_search(volume.damaged.begin(), volume.damaged.end(), slice);
}

bool hasRecoveryFiles(FileSystem& files, const std::string& programPath) {
    std::optional<RecordDigest> key;
    if (std::unique_ptr<FileStream> program = files.open(programPath, ReadExisting))
        key = programInfoDigest(*program);
    std::vector<std::string> notes;
    // True only when the program's INFO can be read and at least one recovery file in its folder
    // reads in full and carries that key; the notes are thrown away.
    return key && !findRecoveryFiles(files, parentFolder(programPath), programPath, *key, notes).empty();
}

RecoveryScan scanRecovery(FileSystem& files, const std::string& programPath,
                          const std::function<void(uint64_t, uint64_t)>& progress, bool thorough) {
    RecoveryScan scan;
    std::optional<RecordDigest> key;
    if (std::unique_ptr<FileStream> program = files.open(programPath, ReadExisting))
        key = programInfoDigest(*program);
    if (!key) {
        scan.error = programPath + ": cannot read the archive's records";
        return scan;
    }
    const std::string folder = parentFolder(programPath);
    std::vector<Found> found = findRecoveryFiles(files, folder, programPath, *key, scan.notes);
    if (found.empty()) return scan;

    // The table most recovery files share; the first found wins a tie.
    size_t best = 0, bestVotes = 0;
    // Each file counts the files whose set digest equals its own; only a strictly larger count
    // replaces the leader, so for digests A, B, B the file at index 1 wins with two votes.
    for (size_t i = 0; i < found.size(); ++i) {
        const size_t votes = size_t(std::count_if(found.begin(), found.end(),
                                                  [&](const Found& other) { return other.set == found[i].set; }));
        if (votes > bestVotes) best = i, bestVotes = votes;
    }
    {
        RecoveryFile chosen;
        std::string problem;
        std::unique_ptr<FileStream> file = files.open(found[best].path, ReadExisting);
        // Found keeps no table, so the winner is read again; if it no longer reads as a recovery
        // file, the scan ends with an error.
        if (!file || readRecoveryFile(*file, chosen, problem) != RecoveryRead::Read) {
            scan.error = found[best].path + ": cannot be read again";
            return scan;
        }
        scan.table = std::move(chosen.table);
    }
    const RecoveryTable& table = *scan.table;
    const RecordDigest set = setDigest(table);
    const uint32_t slices = table.sliceCount();
    const CopyBuffer buffer = allocateCopyBuffer(size_t(kCheckBlock));
    if (!buffer) {
        scan.error = "cannot allocate the buffer to check the files";
        return scan;
    }
    // The most the checks can count: one coded length for every found recovery file and each
    // volume's size from the table.
    uint64_t total = found.size() * table.codedLength(), done = 0;
    for (const RecoveryTable::Volume& volume : table.volumes) total += volume.size;
    auto tick = [&](uint64_t bytes) {
        done += bytes;
        if (progress) progress(done, total);
    };
    std::vector<std::string> byIndex(table.recoveryCount);
    for (const Found& recovery : found) {
        const std::string name = baseName(recovery.path);
        const uint32_t index = recovery.index;
        if (recovery.set != set) {
            scan.notes.push_back(name +
                                 ": its table disagrees with the other recovery files of the archive; "
                                 "passed over");
        } else if (!byIndex[index].empty()) {
            scan.notes.push_back(name + ": the same recovery file as " + byIndex[index] + "; passed over");
        } else {
            byIndex[index] = name;
            std::unique_ptr<FileStream> file = files.open(recovery.path, ReadExisting);
            if (!file) {
                scan.notes.push_back(name + ": cannot be opened; passed over");
                continue;
            }
            // A quick scan takes every recovery slice as sound; a thorough one checks the file's
            // own row of recoveryCrcs, index times the slice count into the array.
            scan.sources.push_back(
                {recovery.path, index, recovery.slicesPosition,
                 thorough ? checkSlices(*file, recovery.slicesPosition, table.codedLength(), table.sliceShift,
                                        table.recoveryCrcs.data() + size_t(index) * slices, buffer.get(), tick)
                          : std::vector<bool>(slices, true)});
        }
    }

    std::sort(scan.sources.begin(), scan.sources.end(),
              [](const RecoveryScan::Source& a, const RecoveryScan::Source& b) { return a.index < b.index; });

    // Volumes by their records, then by their names.
    scan.volumes.resize(table.volumes.size());
    std::vector<FileEntry> entries;
    // Only ".zrd" files are candidates; each goes to the first volume not yet found whose INFO
    // digest equals its own, and the rest are kept by path for the name pass.
    files.listFiles(folder, "*.zrd", entries);
    std::vector<std::string> unmatched;
    for (const FileEntry& entry : entries) {
        const std::string path = joinPath(folder, entry.name);
        std::unique_ptr<FileStream> file = files.open(path, ReadExisting);
        const std::optional<RecordDigest> info = file ? volumeInfoDigest(*file) : std::nullopt;
        bool matched = false;
        for (uint32_t v = 0; info && !matched && v < table.volumes.size(); ++v) {
            if (scan.volumes[v].present() || table.volumes[v].info != *info) continue;
            scan.volumes[v].path = path;
            matched = true;
        }
        if (!matched) unmatched.push_back(path);
    }
    std::vector<bool> byName(table.volumes.size(), false);
    for (uint32_t v = 0; v < table.volumes.size(); ++v) {
        if (scan.volumes[v].present()) continue;
        // A volume still missing takes the unmatched file with its expected name, which is then
        // dropped from the list.
        const std::string named = joinPath(folder, volumeFileName(programPath, v));
        const auto it = std::find(unmatched.begin(), unmatched.end(), named);
        if (it == unmatched.end()) continue;
        scan.volumes[v].path = named;
        byName[v] = true;
        unmatched.erase(it);
    }
    for (uint32_t v = 0; v < table.volumes.size(); ++v) {
        RecoveryScan::Volume& volume = scan.volumes[v];
        if (!volume.present()) continue;
        std::unique_ptr<FileStream> file = files.open(volume.path, ReadExisting);
        const uint64_t size = table.volumes[v].size;
        if (!file) {
            // A file found but not openable now has every slice of its own length marked damaged:
            // 2.5 MiB at shift 20 gives 3 slices.
            const uint32_t own = uint32_t((size + table.sliceSize() - 1) >> table.sliceShift);
            for (uint32_t s = 0; s < own; ++s) volume.damaged.push_back(s);
            continue;
        }
        volume.size = file->size();
        // A file known by its records is trusted by a quick scan; one known only by its
        // name is always looked at, to tell it from someone else's file.
        if (!thorough && !byName[v]) continue;
        // Checked over the table's size, not the file's, so a short file's missing tail counts as
        // damage and bytes past that size are not checked.
        const std::vector<bool> sound =
            checkSlices(*file, 0, size, table.sliceShift, table.volumeCrcs.data() + size_t(v) * slices,
                        buffer.get(), tick);
        for (uint32_t s = 0; s < sound.size(); ++s)
            if (!sound[s]) volume.damaged.push_back(s);
        // Taken by its name alone, a file none of whose slices match is some other
        // file, not this volume damaged: it is left alone, and the volume is missing.
        if (byName[v] && volume.damaged.size() == sound.size()) {
            scan.notes.push_back(baseName(volume.path) +
                                 ": has the name of a volume of this archive, but none of its contents; left alone");
            volume = RecoveryScan::Volume();
        }
    }

    // A stripe can be rebuilt when its lost volume slices are no more than its sound recovery
    // slices; otherwise it is counted, and mostRepairable keeps the fewest sound slices: stripes
    // of 3 lost with 1 sound, then 2 lost with 0 sound, give 2 and 0.
    for (uint32_t s = 0; s < slices; ++s) {
        uint32_t lost = 0, sound = 0;
        for (uint32_t v = 0; v < scan.volumes.size(); ++v) lost += scan.lost(v, s);
        for (const RecoveryScan::Source& source : scan.sources) sound += source.sound[s];
        if (lost <= sound) continue;
        scan.mostRepairable = scan.unrepairableStripes++ == 0 ? sound : std::min(scan.mostRepairable, sound);
    }
    return scan;
}

} // namespace zrk
