// Encoding the recovery files. Each output is laid out first ("ZRKR" with a table of
// known size, then "RDAT"), the slices are streamed into "RDAT", and the table, whose
// CRCs are known only then, is written last into its place.
#include "recovery/recovery_writer.h"

#include "chunk/chunk_stream.h"
#include "crypto/crc32.h"
#include "recovery/block_files.h"
#include "recovery/recovery_code.h"
#include "recovery/recovery_file.h"
#include "recovery/recovery_identity.h"
#include "recovery/slice_io.h"
#include "stream/copy_buffer.h"
#include "stream/system_error.h"
#include "text/text_format.h"

namespace zrk {
namespace {

// root spans the whole file. The three pointers are chunks taken from it by layOut, in the order
// the file holds them.
struct Layout {
    ChunkStream root;
    ChunkStream* container = nullptr;
    ChunkStream* table = nullptr;
    ChunkStream* data = nullptr;
};

// Builds ZRKR holding RTBL and then RDAT, and leaves the file positioned at RDAT's data so the
// parity blocks written next land there.
bool layOut(Layout& layout, FileStream& file, uint64_t tableSize) {
    layout.root.attach(file, 0, 0);
    if (!layout.root.addChild(tags::kRecovery)) return false;
    layout.container = layout.root.child(tags::kRecovery);
    if (!layout.container->addChild(tags::kRecoveryTable)) return false;
    layout.table = layout.container->child(tags::kRecoveryTable);
    // RTBL's data size is fixed before RDAT is added, so RDAT's position stays put when the table
    // is filled in at the end.
    if (!layout.table->setDataSize(tableSize) || !layout.container->addChild(tags::kRecoveryData))
        return false;
    layout.data = layout.container->child(tags::kRecoveryData);
    return file.seek(layout.data->dataPosition()) != 0;
}

// Order matters: RDAT is closed first, then the table and its padding go into the reserved space,
// then RTBL's header, then the container sized from its children, and only then the file is synced
// and closed.
bool finish(Layout& layout, FileStream& file, const std::vector<unsigned char>& table) {
    if (!layout.data->finishData() || !layout.data->writeHeader()) return false;
    layout.table->setDataCrc(Crc32().update(table.data(), uint32_t(table.size()), 0));
    // Zeroes fill whatever the chunk reserves past the table bytes.
    const std::vector<unsigned char> padding(size_t(layout.table->paddingSize()), 0);
    if (!file.seek(layout.table->dataPosition()) ||
        file.write(table.data(), uint32_t(table.size())) != int32_t(table.size()) ||
        (!padding.empty() &&
         file.write(padding.data(), uint32_t(padding.size())) != int32_t(padding.size())) ||
        !layout.table->writeHeader() || !layout.container->updateFromChildren() ||
        !layout.container->writeHeader())
        return false;
    return file.sync() && file.close();
}

} // namespace

std::string writeRecoveryFiles(FileSystem& files, const std::vector<std::string>& volumes,
                               const std::vector<FileStream*>& opened, const std::vector<std::string>& names,
                               const RecordDigest& archiveKey,
                               std::vector<RecoveryOutput>& outputs,
                               const std::function<void(uint64_t, uint64_t)>& progress) {
    const uint32_t count = uint32_t(volumes.size()), recovery = uint32_t(outputs.size());
    // None when the counts exceed what a recovery set can hold.
    const std::optional<ErasureCoder> code = recoveryCode(count, recovery);
    if (!code)
        return formatText(
            "%u volumes and %u recovery files are more than the %u files a recovery set can have",
            unsigned(count), unsigned(recovery), unsigned(RecoveryTable::kMaxBlocks));
    RecoveryTable table;
    table.recoveryCount = recovery;
    table.archiveKey = archiveKey;
    for (uint32_t v = 0; v < count; ++v) {
        std::unique_ptr<FileStream> own;
        // Without `opened`, each volume is opened here and held by `own` only for this pass of the
        // loop.
        FileStream* input = opened.empty() ? (own = files.open(volumes[v], ReadExisting)).get() : opened[v];
        if (!input) return names[v] + ": cannot open: " + systemErrorText(files.lastError());
        const std::optional<RecordDigest> info = volumeInfoDigest(*input);
        if (!info) return names[v] + ": cannot read its records: " + lastSystemErrorText();
        // A volume file holds its records at least: no size is a size it could not tell.
        const uint64_t size = input->size();
        if (size == 0) return names[v] + ": cannot read its size: " + systemErrorText(input->lastError());
        table.volumes.push_back({size, *info});
    }
    BlockFiles inputs(files, volumes, opened);
    // Chosen from the largest volume so that no file needs more slices than maxSlices allows for
    // this many files.
    table.sliceShift = chooseSliceShift(table.largestVolume(), count + recovery);
    const uint32_t slices = table.sliceCount();
    // Starts every CRC at 0, because addSliceCrcs extends each entry's running value.
    table.volumeCrcs.assign(size_t(count) * slices, 0);
    table.recoveryCrcs.assign(size_t(recovery) * slices, 0);

    std::vector<Layout> layouts(recovery);
    const uint64_t tableSize = RecoveryTable::storedSize(count, recovery, slices);
    for (uint32_t r = 0; r < recovery; ++r)
        if (!layOut(layouts[r], *outputs[r].file, tableSize))
            return outputs[r].name + ": cannot write: " + lastSystemErrorText();

    const uint32_t dataBlocks = code->dataCount();
    const uint64_t block = stripeBlockSize(dataBlocks + recovery, table.sliceShift);
    // One allocation: a page each would cost more than the blocks of a large set.
    const CopyBuffer buffer = allocateCopyBuffer(size_t(block) * (dataBlocks + recovery));
    if (!buffer) return "cannot allocate the buffers of the recovery files";
    std::vector<unsigned char*> data, parity;
    for (uint32_t b = 0; b < dataBlocks + recovery; ++b)
        (b < dataBlocks ? data : parity).push_back(buffer.get() + size_t(block) * b);
    // The extra data block of a single-volume set is never read into, so it stays zero for every
    // stripe.
    if (dataBlocks > count) std::fill_n(data.back(), size_t(block), 0);  // a single volume's zero block

    const Crc32 crc32;
    // The loop runs to the coded length, so a word-coded set covers an even length. Bytes past a
    // volume's end are read as zeros.
    const uint64_t largest = table.codedLength();
    for (uint64_t at = 0; at < largest; at += block) {
        const uint64_t length = std::min(block, largest - at);
        for (uint32_t v = 0; v < count; ++v) {
            const uint64_t size = table.volumes[v].size;
            // For a 100-byte volume in a word-coded pass at 0 with length 102, want is 100, and
            // readBlock zeroes the last 2 bytes.
            const uint64_t want = at >= size ? 0 : std::min(length, size - at);
            if (!inputs.read(v, at, want, data[v], length))
                return names[v] + ": cannot read: " + lastSystemErrorText();
            // Only the `want` bytes are added, so volume CRCs match the file as it is, not its
            // padding.
            addSliceCrcs(crc32, table.volumeCrcs.data() + size_t(v) * slices, table.sliceShift, at, data[v],
                         want);
        }
        code->encode(data.data(), parity.data(), size_t(length));
        for (uint32_t r = 0; r < recovery; ++r) {
            if (!layouts[r].data->writeData(parity[r], length))
                return outputs[r].name + ": cannot write: " + lastSystemErrorText();
            // Recovery CRCs cover the full length written, that is, the whole coded data.
            addSliceCrcs(crc32, table.recoveryCrcs.data() + size_t(r) * slices, table.sliceShift, at,
                         parity[r], length);
        }
        // A throw here leaves the outputs unfinished.
        if (progress) progress(at + length, largest);
    }
    for (uint32_t r = 0; r < recovery; ++r) {
        // Only recoveryIndex differs between the recovery files' tables, so the bytes are rebuilt
        // for each file.
        table.recoveryIndex = r;
        if (!finish(layouts[r], *outputs[r].file, table.bytes()))
            return outputs[r].name + ": cannot write: " + lastSystemErrorText();
    }
    return "";
}

} // namespace zrk
