// How large a volume file is: the bytes its records take beside its piece of the
// input, and the sizes of the media people split for, by name. The tool, its help,
// its manual page and any other maker of archives take the names from this table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zrk {

struct NamedVolumeSize {
    std::string_view name;
    uint64_t bytes;
    std::string_view medium;  // what the size is for, as the help shows it
};

std::span<const NamedVolumeSize> namedVolumeSizes();
// The size of that name (exact, lower case), or nothing.
std::optional<uint64_t> namedVolumeSize(std::string_view name);

// The size of a volume file holding `dataSize` bytes of an input whose stored name
// takes `nameSize` bytes.
uint64_t volumeFileSize(size_t nameSize, uint64_t dataSize);
// The most input bytes a volume file of at most `fileLimit` bytes can hold; 0 when
// its records alone take that much.
uint64_t volumeDataCapacity(size_t nameSize, uint64_t fileLimit);

} // namespace zrk
