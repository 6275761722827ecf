// A volume file is the archive container and its three leaves (header and name,
// date record, data), each a chunk header and its data padded to the alignment.
#include "archive/volume_sizes.h"

#include <array>

#include "archive/archive_records.h"
#include "chunk/chunk_header.h"

namespace zrk {
namespace {

constexpr uint64_t kKilo = 1000, kGiga = kKilo * kKilo * kKilo;
constexpr uint64_t kAlignment = ChunkHeader::kDefaultAlignment;

// Decimal as the media are sold, except FAT32, whose limit is one byte below 4 GiB.
constexpr std::array<NamedVolumeSize, 6> kNamed = {{
    {"fat32", (uint64_t(1) << 32) - 1, "largest file on a FAT32 drive"},
    {"cd", 700 * kKilo * kKilo, "CD-R"},
    {"dvd", 47 * kGiga / 10, "DVD"},
    {"dvd-dl", 85 * kGiga / 10, "dual-layer DVD"},
    {"bd", 25 * kGiga, "Blu-ray disc"},
    {"email", 25 * kKilo * kKilo, "e-mail attachment"},
}};

constexpr uint64_t padded(uint64_t size) { return (size + kAlignment - 1) / kAlignment * kAlignment; }

// Everything but the data's own padded bytes.
uint64_t overhead(size_t nameSize) {
    return ChunkHeader::kSize                                                  // the container
           + ChunkHeader::kSize + padded(ArchiveHeader::kSize + 4 + nameSize)  // header and name
           + ChunkHeader::kSize + padded(DateRecord::kSize)                    // date record
           + ChunkHeader::kSize;                                               // the data's header
}

} // namespace

std::span<const NamedVolumeSize> namedVolumeSizes() { return kNamed; }

std::optional<uint64_t> namedVolumeSize(std::string_view name) {
    for (const NamedVolumeSize& size : kNamed)
        if (size.name == name) return size.bytes;
    return std::nullopt;
}

uint64_t volumeFileSize(size_t nameSize, uint64_t dataSize) { return overhead(nameSize) + padded(dataSize); }

uint64_t volumeDataCapacity(size_t nameSize, uint64_t fileLimit) {
    const uint64_t fixed = overhead(nameSize);
    // Whole alignment units: then the data needs no padding.
    return fileLimit <= fixed ? 0 : (fileLimit - fixed) / kAlignment * kAlignment;
}

} // namespace zrk
