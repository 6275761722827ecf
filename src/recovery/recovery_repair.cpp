// Rebuilding volume files (see recovery_repair.h). Stripe blocks lie within one slice,
// so which units are lost is the same across a block.
#include "recovery/recovery_repair.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/scope_exit.h"
#include "recovery/block_files.h"
#include "recovery/recovery_code.h"
#include "recovery/recovery_identity.h"
#include "recovery/slice_io.h"
#include "stream/copy_buffer.h"
#include "stream/paths.h"
#include "stream/system_error.h"
#include "text/text_format.h"

namespace zrk {
namespace {

struct Target {
    uint32_t index = 0;
    std::string path;
    std::string temporary;
    std::unique_ptr<FileStream> file;
    std::vector<uint32_t> crcs;
};

// What the threads of a rebuild share, read only but for the targets' own slices.
struct Stripes {
    FileSystem& files;
    const RecoveryScan& scan;
    const ErasureCoder& code;
    std::vector<Target>& targets;
    uint64_t block;
};

// Rebuilds the stripes of slices [first, end) into the targets, with files and buffers
// of its own; `moved(bytes)` after each block, false to stop. "" (also when stopped) or
// what failed.
std::string rebuildSlices(const Stripes& stripes, uint32_t first, uint32_t end,
                          const std::function<bool(uint64_t)>& moved) {
    const RecoveryScan& scan = stripes.scan;
    const RecoveryTable& table = *scan.table;
    const uint32_t count = uint32_t(table.volumes.size()), dataBlocks = stripes.code.dataCount();
    std::vector<std::string> volumePaths, sourcePaths;
    for (const RecoveryScan::Volume& volume : scan.volumes) volumePaths.push_back(volume.path);
    for (const RecoveryScan::Source& source : scan.sources) sourcePaths.push_back(source.path);
    BlockFiles volumes(stripes.files, std::move(volumePaths)), sources(stripes.files, std::move(sourcePaths));
    const uint64_t block = stripes.block;
    // One allocation: a page each would cost more than the blocks of a large set.
    const CopyBuffer buffer = allocateCopyBuffer(size_t(block) * (dataBlocks + table.recoveryCount));
    if (!buffer) return "cannot allocate the buffers to rebuild the volumes";
    std::vector<unsigned char*> blocks;
    for (uint32_t b = 0; b < dataBlocks + table.recoveryCount; ++b)
        blocks.push_back(buffer.get() + size_t(block) * b);
    if (dataBlocks > count) std::fill_n(blocks[count], size_t(block), 0);  // a single volume's zero block

    // Which blocks are present changes only from slice to slice, and seldom.
    std::vector<uint32_t> decoded;
    std::optional<ErasureCoder::Decoding> decoding;
    const Crc32 crc32;
    const uint64_t largest = table.largestVolume();
    const uint64_t stop = std::min(table.codedLength(), uint64_t(end) << table.sliceShift);
    for (uint64_t at = uint64_t(first) << table.sliceShift; at < stop; at += block) {
        const uint32_t slice = uint32_t(at >> table.sliceShift);
        const uint64_t length = std::min(block, stop - at);
        std::vector<uint32_t> present;
        uint32_t lost = 0;
        for (uint32_t v = 0; v < count; ++v) {
            if (scan.lost(v, slice)) {
                ++lost;
                continue;
            }
            present.push_back(v);
            const uint64_t size = table.volumes[v].size;
            const uint64_t want = at >= size ? 0 : std::min(length, size - at);
            if (!volumes.read(v, at, want, blocks[v], length))
                return scan.volumes[v].path + ": cannot read: " + lastSystemErrorText();
        }
        for (uint32_t v = count; v < dataBlocks; ++v) present.push_back(v);
        for (uint32_t s = 0; s < scan.sources.size() && lost != 0; ++s) {
            const RecoveryScan::Source& source = scan.sources[s];
            if (!source.sound[slice]) continue;
            if (!sources.read(s, source.slicesPosition + at, length, blocks[dataBlocks + source.index],
                              length))
                return source.path + ": cannot read: " + lastSystemErrorText();
            present.push_back(dataBlocks + source.index);
            --lost;
        }
        if (lost == 0 && (!decoding || present != decoded)) {
            decoding = stripes.code.decoding(present);
            decoded = present;
        }
        if (lost != 0 || !decoding)
            return formatText("stripe %u cannot be rebuilt: too few of its slices are sound",
                              unsigned(slice + 1));
        stripes.code.rebuild(*decoding, blocks.data(), size_t(length));
        for (Target& target : stripes.targets) {
            const uint64_t size = table.volumes[target.index].size;
            const uint64_t want = at >= size ? 0 : std::min(length, size - at);
            if (want != 0 && target.file->writeAt(at, blocks[target.index], uint32_t(want)) != int32_t(want))
                return target.path + ": cannot write: " + lastSystemErrorText();
            addSliceCrcs(crc32, target.crcs.data(), table.sliceShift, at, blocks[target.index], want);
        }
        // The pad byte of a word-coded set is not the volumes' to count.
        if (!moved(std::min(length, largest - std::min(largest, at)))) return "";
    }
    return "";
}

// Rebuilds every stripe on two threads, the later slices on a helper, each slice's
// running CRCs in one thread; `tick` is called on this thread only. A failure or an
// exception on either ends both, and the helper is joined however it ends.
std::string rebuildStripes(const Stripes& stripes, const std::function<void(uint64_t)>& tick) {
    const uint32_t slices = stripes.scan.table->sliceCount();
    std::mutex lock;
    std::condition_variable changed;
    uint64_t helperMoved = 0;  // guarded by `lock`, as are the two below
    bool helperDone = false;
    std::string helperError;
    std::exception_ptr helperThrown;
    std::atomic<bool> stop{false};
    std::thread helper;
    ScopeExit joinHelper([&] {
        stop = true;
        if (helper.joinable()) helper.join();
    });
    const uint32_t half = slices / 2;
    if (half != 0) {
        try {
            helper = std::thread([&] {
                std::string error;
                std::exception_ptr thrown;
                try {
                    error = rebuildSlices(stripes, half, slices, [&](uint64_t bytes) {
                        {
                            std::lock_guard<std::mutex> hold(lock);
                            helperMoved += bytes;
                        }
                        changed.notify_one();
                        return !stop;
                    });
                } catch (...) {
                    thrown = std::current_exception();
                }
                if (!error.empty() || thrown) stop = true;
                {
                    std::lock_guard<std::mutex> hold(lock);
                    helperError = error;
                    helperThrown = thrown;
                    helperDone = true;
                }
                changed.notify_one();
            });
        } catch (const std::system_error&) {
            // No second thread: this one does it all.
        }
    }
    // The helper's bytes since the last look; `wait`: until there are some or it is done.
    auto helperBytes = [&](bool wait) {
        std::unique_lock<std::mutex> hold(lock);
        if (wait) changed.wait(hold, [&] { return helperMoved != 0 || helperDone; });
        return std::exchange(helperMoved, 0);
    };
    const std::string error =
        rebuildSlices(stripes, 0, helper.joinable() ? half : slices, [&](uint64_t bytes) {
            bytes += helperBytes(false);
            if (tick) tick(bytes);
            return !stop;
        });
    if (!error.empty()) stop = true;
    while (helper.joinable()) {
        const uint64_t bytes = helperBytes(true);
        if (bytes != 0 && tick) tick(bytes);
        std::unique_lock<std::mutex> hold(lock);
        if (helperDone && helperMoved == 0) {
            hold.unlock();
            helper.join();
        }
    }
    if (helperThrown) std::rethrow_exception(helperThrown);
    return error.empty() ? helperError : error;
}

// Rebuilds the targets under their temporary names and, when `inPlace`, puts them in
// place; "" or what failed.
std::string rebuild(FileSystem& files, const RecoveryScan& scan, const std::string& programPath,
                    const std::string& folder, const std::function<void(uint64_t)>& tick,
                    std::vector<Target>& targets, RepairResult& result, bool inPlace) {
    const RecoveryTable& table = *scan.table;
    const uint32_t count = uint32_t(table.volumes.size()), slices = table.sliceCount();
    for (uint32_t v = 0; v < count; ++v) {
        const RecoveryScan::Volume& volume = scan.volumes[v];
        if (!volume.needsRebuild(table, v)) continue;
        const std::string name = volume.present() ? baseName(volume.path) : volumeFileName(programPath, v);
        Target target{v, joinPath(folder, name), "", nullptr, std::vector<uint32_t>(slices, 0)};
        if (inPlace && target.path != volume.path && files.getAttributes(target.path) != kNoAttributes)
            return target.path + ": already exists and is not this volume; move it aside first";
        target.file = createUniqueFile(files, folder, "~zrk", ".tmp", target.temporary);
        if (!target.file)
            return target.path +
                   ": cannot create a temporary file in its folder: " + systemErrorText(files.lastError());
        targets.push_back(std::move(target));
    }
    if (targets.empty()) return "";

    const std::optional<ErasureCoder> code = recoveryCode(count, table.recoveryCount);
    if (!code) return "the recovery set is larger than this program can work with";
    // Each of the two threads has a stripe block of every file; together within the budget.
    const uint64_t block = stripeBlockSize(2 * (code->dataCount() + table.recoveryCount), table.sliceShift);
    // The threads' files are closed when it returns: Windows replaces no file that is open.
    const std::string error = rebuildStripes({files, scan, *code, targets, block}, tick);
    if (!error.empty()) return error;

    // The table and the volume's own record vouch for every rebuilt file.
    for (Target& target : targets) {
        const uint32_t* expected = table.volumeCrcs.data() + size_t(target.index) * slices;
        if (!std::equal(target.crcs.begin(), target.crcs.end(), expected) ||
            volumeInfoDigest(*target.file) != table.volumes[target.index].info)
            return target.path + ": the rebuilt file does not match the recovery table; nothing was replaced";
        // A file put in place must be on the disk first; one a combine reads at once and
        // removes need not be.
        if ((inPlace && !target.file->sync()) || !target.file->close())
            return target.path + ": cannot write: " + lastSystemErrorText();
    }
    for (Target& target : targets) {
        if (!inPlace) {
            result.rebuilt.push_back(target.temporary);
            result.rebuiltIndices.push_back(target.index);
            target.temporary.clear();
            continue;
        }
        if (!files.replaceFile(target.temporary, target.path))
            return target.path + ": cannot put the rebuilt file in place: " + lastSystemErrorText();
        target.temporary.clear();
        result.rebuilt.push_back(target.path);
        result.rebuiltIndices.push_back(target.index);
    }
    return "";
}

} // namespace

namespace {

RepairResult repairInto(FileSystem& files, const RecoveryScan& scan, const std::string& programPath,
                        const std::string& folder, const std::function<void(uint64_t)>& tick, bool inPlace) {
    RepairResult result;
    std::vector<Target> targets;
    {
        // However it ends short of the files in place, the temporary files go.
        ScopeExit removeTemporaries([&] {
            for (Target& target : targets) {
                target.file.reset();
                if (!target.temporary.empty() && !files.removeFile(target.temporary))
                    result.leftovers.push_back(target.temporary);
            }
        });
        result.error = rebuild(files, scan, programPath, folder, tick, targets, result, inPlace);
    }
    return result;
}

} // namespace

RepairResult repairVolumes(FileSystem& files, const RecoveryScan& scan, const std::string& programPath,
                           const std::string& folder, const std::function<void(uint64_t)>& tick) {
    return repairInto(files, scan, programPath, folder, tick, true);
}

RepairResult rebuildForCombine(FileSystem& files, const RecoveryScan& scan, const std::string& programPath,
                               const std::string& folder, const std::function<void(uint64_t)>& tick) {
    return repairInto(files, scan, programPath, folder, tick, false);
}

} // namespace zrk
