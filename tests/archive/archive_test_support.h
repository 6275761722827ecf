// Test-only archive builders shared by the archive suites.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "archive/split_archive.h"
#include "support/scratch_folder.h"

namespace zrk::testing {

std::vector<unsigned char> patternBytes(size_t size, uint32_t seed);

// Records every status report of an archive.
struct StatusLog {
    std::vector<std::pair<uint32_t, std::string>> reports;
    void attach(SplitArchive& archive);
    size_t count(uint32_t code) const;
};

// Writes input `name` with `bytes` into `source`, then the archive into `out`.
ArchiveWriterOptions writerOptions(const ScratchFolder& source, const ScratchFolder& out, const std::string& name,
                                   const std::vector<unsigned char>& bytes);

} // namespace zrk::testing
