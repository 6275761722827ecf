// Archive builders for the archive suites.
#include "archive_test_support.h"

#include <random>

namespace zrk::testing {

// Each byte is the low eight bits of one draw from a generator seeded with `seed`, so the same
// size and seed always give the same bytes.
std::vector<unsigned char> patternBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes(size);
    for (auto& b : bytes) b = static_cast<unsigned char>(random());
    return bytes;
}

void StatusLog::attach(SplitArchive& archive) {
    // The lambda captures `this`, so the log must outlive any report the archive sends. Each
    // report is appended in arrival order.
    archive.setStatusCallback([this](uint32_t code, const std::string& detail, SplitArchive&) {
        reports.emplace_back(code, detail);
        return 0;
    });
}

size_t StatusLog::count(uint32_t code) const {
    size_t n = 0;
    // The comparison adds one for each matching report.
    for (const auto& r : reports) n += r.first == code;
    return n;
}

ArchiveWriterOptions writerOptions(const ScratchFolder& source, const ScratchFolder& out, const std::string& name,
                                   const std::vector<unsigned char>& bytes) {
    source.write(name, bytes);
    source.write("stub.bin", std::vector<unsigned char>(300, 0xCC));
    ArchiveWriterOptions options;
    options.inputPath = source.path(name);
    options.stubPath = source.path("stub.bin");
    options.outputFolder = out.path();
    options.outputName = "archive";
    options.bufferSize = 64;
    // Neither a volume size nor a count is set here, so callers must set one; without either, the
    // writer refuses.
    return options;
}

} // namespace zrk::testing
