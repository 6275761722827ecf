// The table every recovery file carries: which archive the set belongs to, the size and
// identity of each volume file, and a CRC of every slice of every volume file and of
// every recovery file, so that damage can be located to the slice. Stored in "RTBL",
// little-endian:
//   u32 format (1), u32 slice shift, u32 volume count V, u32 recovery count R,
//   u32 this file's recovery index, 32-byte archive key,
//   V x (u64 volume file size, 32-byte digest of its stored "INFO"),
//   V x S slice CRCs (volume by volume), R x S slice CRCs,
// where S, the slices of a stripe, covers the largest volume file.
//
// A set of at most 256 files (counting a single volume as two) is coded over GF(2^8),
// byte by byte; a larger one, of up to 65,536 files, over GF(2^16), on 16-bit words.
// The recovery data of a word-coded set covers the largest volume rounded up to an even
// length, and a volume file of odd length is coded as if a zero byte followed it; the
// volume CRCs cover the files as they are, the recovery CRCs the recovery data.
// The slices of a set of many files are larger: the table holds at most about a
// million CRCs (4 MiB) whatever the counts, so V x S stays bounded for 10,000 volumes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zrk {

using RecordDigest = std::array<unsigned char, 32>;

struct RecoveryTable {
    static constexpr uint32_t kFormat = 1;
    static constexpr uint32_t kHeaderSize = 52;
    static constexpr uint32_t kVolumeEntrySize = 40;
    // Slices are 64 KiB or the smallest larger power of two that keeps a volume file
    // within maxSlices() of them: a bad sector costs one slice per stripe, and the table
    // stays a few mebibytes at most.
    static constexpr uint32_t kMinSliceShift = 16;
    static constexpr uint32_t kMaxSliceShift = 40;
    static constexpr uint32_t kMaxSlices = 4096;
    // Volumes and recovery files together: what the code's field holds.
    static constexpr uint32_t kMaxBlocks = 65536;
    // The slice CRCs of all files together: kMaxSlices for each of 256 files.
    static constexpr uint32_t kMaxCrcs = kMaxSlices * 256;
    // No table of any counts is larger.
    static constexpr uint64_t kMaxStoredSize =
        kHeaderSize + uint64_t(kMaxBlocks - 1) * kVolumeEntrySize + uint64_t(kMaxCrcs) * 4;

    struct Volume {
        uint64_t size = 0;
        RecordDigest info{};
    };

    uint32_t sliceShift = kMinSliceShift;
    uint32_t recoveryCount = 0;
    uint32_t recoveryIndex = 0;
    RecordDigest archiveKey{};
    std::vector<Volume> volumes;
    std::vector<uint32_t> volumeCrcs;    // volume j, slice i at j * sliceCount() + i
    std::vector<uint32_t> recoveryCrcs;  // recovery file r, slice i at r * sliceCount() + i

    uint64_t sliceSize() const { return uint64_t(1) << sliceShift; }
    uint64_t largestVolume() const;
    uint32_t sliceCount() const;
    // Whether the set is coded over GF(2^16); then its recovery data has an even length.
    bool wordCoded() const;
    // The bytes of recovery data in each recovery file: the largest volume file, made
    // even where the set is word-coded.
    uint64_t codedLength() const;
    // The bytes of slice `slice` in a file of `size` bytes (0 past its end).
    uint64_t sliceLength(uint64_t size, uint32_t slice) const;

    std::vector<unsigned char> bytes() const;
    // The table in `bytes`, or none and `problem` says what is wrong. Every count is
    // checked against the size given before anything is allocated.
    static std::optional<RecoveryTable> parse(const unsigned char* bytes, uint64_t size,
                                              std::string& problem);
    // The stored size of a table of these counts; 0 when they are out of bounds.
    static uint64_t storedSize(uint32_t volumes, uint32_t recovery, uint32_t slices);
    // The most slices a stripe may have in a set of `files` volumes and recovery files.
    static uint32_t maxSlices(uint32_t files);
};

// The slice shift for a set of `files` volumes and recovery files whose largest volume
// file has `largest` bytes.
uint32_t chooseSliceShift(uint64_t largest, uint32_t files);

} // namespace zrk
