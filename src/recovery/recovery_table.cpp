// Storing and parsing the recovery table (see recovery_table.h).
#include "recovery/recovery_table.h"

#include <algorithm>

#include "recovery/recovery_code.h"
#include "stream/byte_order.h"

namespace zrk {

// Yields 0 when there are no volumes. parse rejects a table whose largest volume is 0, so the
// slice count and coded length are only used with at least one nonzero size.
uint64_t RecoveryTable::largestVolume() const {
    uint64_t largest = 0;
    for (const Volume& volume : volumes) largest = std::max(largest, volume.size);
    return largest;
}

uint32_t RecoveryTable::sliceCount() const {
    const uint64_t largest = largestVolume();
    // Rounds up by whole slices. With shift 16 (65,536-byte slices), a largest volume of 65,537
    // bytes gives 1 + 1 = 2 slices, and one of exactly 65,536 gives 1 + 0 = 1.
    return uint32_t((largest >> sliceShift) + ((largest & (sliceSize() - 1)) != 0));
}

bool RecoveryTable::wordCoded() const {
    // The data block count comes from recoveryDataBlocks for the volume count, plus the recovery
    // files. Beyond ErasureCode::kMaxBlocks in total, the set switches to 16-bit words.
    return uint64_t(recoveryDataBlocks(uint32_t(volumes.size()))) + recoveryCount > ErasureCode::kMaxBlocks;
}

uint64_t RecoveryTable::codedLength() const {
    const uint64_t largest = largestVolume();
    // Rounds an odd length up to an even one for word coding, so 1,001 becomes 1,002. A byte-coded
    // set keeps the exact largest size.
    return wordCoded() ? largest + (largest & 1) : largest;
}

uint32_t RecoveryTable::maxSlices(uint32_t files) {
    // max(files, 1) avoids dividing by zero. For 256 files this gives 4096 (kMaxSlices), for 1,024
    // files 1,024, and for 10,000 files 104.
    return std::min(kMaxSlices, kMaxCrcs / std::max(files, 1u));
}

uint64_t RecoveryTable::sliceLength(uint64_t size, uint32_t slice) const {
    const uint64_t start = uint64_t(slice) << sliceShift;
    // Only a file's last slice is short. For a size of 100,000 with shift 16, slice 1 starts at
    // 65,536 and holds 34,464 bytes, and slice 2 holds 0.
    return start >= size ? 0 : std::min(sliceSize(), size - start);
}

uint64_t RecoveryTable::storedSize(uint32_t volumes, uint32_t recovery, uint32_t slices) {
    // The test is written as kMaxBlocks - volumes, after volumes is bounded, so that volumes +
    // recovery cannot wrap. A 0 result never equals a real size, because parse has already
    // required at least kHeaderSize.
    if (volumes == 0 || recovery == 0 || volumes > kMaxBlocks || recovery > kMaxBlocks - volumes ||
        slices > maxSlices(volumes + recovery))
        return 0;
    return kHeaderSize + uint64_t(volumes) * kVolumeEntrySize + uint64_t(volumes + recovery) * slices * 4;
}

uint32_t chooseSliceShift(uint64_t largest, uint32_t files) {
    const uint32_t most = RecoveryTable::maxSlices(files);
    uint32_t shift = RecoveryTable::kMinSliceShift;
    while (largest != 0 && shift < RecoveryTable::kMaxSliceShift && ((largest - 1) >> shift) >= most) ++shift;
    return shift;
}

std::vector<unsigned char> RecoveryTable::bytes() const {
    // The size follows the vectors as they stand. It equals storedSize only when each CRC vector
    // holds its count times sliceCount() entries.
    std::vector<unsigned char> out(kHeaderSize + volumes.size() * kVolumeEntrySize +
                                   (volumeCrcs.size() + recoveryCrcs.size()) * 4);
    unsigned char* p = out.data();
    storeLe32(p, kFormat);
    storeLe32(p + 4, sliceShift);
    storeLe32(p + 8, uint32_t(volumes.size()));
    storeLe32(p + 12, recoveryCount);
    storeLe32(p + 16, recoveryIndex);
    std::copy(archiveKey.begin(), archiveKey.end(), p + 20);
    p += kHeaderSize;
    for (const Volume& volume : volumes) {
        storeLe64(p, volume.size);
        // The 8-byte size and the 32-byte digest together fill the 40-byte entry.
        std::copy(volume.info.begin(), volume.info.end(), p + 8);
        p += kVolumeEntrySize;
    }
    for (uint32_t crc : volumeCrcs) storeLe32(p, crc), p += 4;
    for (uint32_t crc : recoveryCrcs) storeLe32(p, crc), p += 4;
    return out;
}

std::optional<RecoveryTable> RecoveryTable::parse(const unsigned char* bytes, uint64_t size,
                                                  std::string& problem) {
    auto bad = [&](const char* what) {
        problem = what;
        return std::nullopt;
    };
    if (size < kHeaderSize) return bad("its table is cut short");
    if (loadLe32(bytes) != kFormat) return bad("its table is of an unknown format");
    RecoveryTable table;
    table.sliceShift = loadLe32(bytes + 4);
    const uint32_t volumeCount = loadLe32(bytes + 8);
    table.recoveryCount = loadLe32(bytes + 12);
    table.recoveryIndex = loadLe32(bytes + 16);
    // Checked before any shift by sliceShift, since a shift of 64 or more would be undefined.
    if (table.sliceShift < kMinSliceShift || table.sliceShift > kMaxSliceShift)
        return bad("its slice size is out of range");
    // Subtracting in this order avoids overflow. recoveryIndex must name one of the recovery
    // files.
    if (volumeCount == 0 || volumeCount > kMaxBlocks || table.recoveryCount == 0 ||
        table.recoveryCount > kMaxBlocks - volumeCount || table.recoveryIndex >= table.recoveryCount)
        return bad("its counts of volumes and recovery files are out of range");
    // The volume entries are known to be present before resize allocates them.
    if (size < kHeaderSize + uint64_t(volumeCount) * kVolumeEntrySize) return bad("its table is cut short");
    std::copy(bytes + 20, bytes + 52, table.archiveKey.begin());
    const unsigned char* p = bytes + kHeaderSize;
    table.volumes.resize(volumeCount);
    for (Volume& volume : table.volumes) {
        volume.size = loadLe64(p);
        std::copy(p + 8, p + kVolumeEntrySize, volume.info.begin());
        p += kVolumeEntrySize;
    }
    // This is the same bound chooseSliceShift meets, so sliceCount() stays within maxSlices and
    // the CRC vectors below stay bounded.
    if (table.largestVolume() == 0 ||
        ((table.largestVolume() - 1) >> table.sliceShift) >= maxSlices(volumeCount + table.recoveryCount))
        return bad("its volume sizes do not fit its slices");
    const uint32_t slices = table.sliceCount();
    // Requires an exact size, so a table with trailing or missing bytes is rejected. This also
    // guarantees that the CRC reads below stay within `bytes`.
    if (storedSize(volumeCount, table.recoveryCount, slices) != size)
        return bad("its table has the wrong size");
    // Multiplied in size_t so the product does not wrap in 32 bits.
    table.volumeCrcs.resize(size_t(volumeCount) * slices);
    table.recoveryCrcs.resize(size_t(table.recoveryCount) * slices);
    for (uint32_t& crc : table.volumeCrcs) crc = loadLe32(p), p += 4;
    for (uint32_t& crc : table.recoveryCrcs) crc = loadLe32(p), p += 4;
    return table;
}

} // namespace zrk
