// The part file (see part_file.h).
#include "archive/part_file.h"

#include <chrono>
#include <random>

#include "stream/system_error.h"
#include "text/text_format.h"

namespace zrk {
namespace {

// Collisions are someone else's files or a planted name: a few tries settle them.
constexpr int kTries = 16;

uint32_t randomWord() {
    // The system's random source where it has one; the clock makes sure two runs differ
    // where it does not.
    static thread_local std::mt19937 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(),
                           uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()),
                           uint32_t(std::chrono::system_clock::now().time_since_epoch().count())};
        return std::mt19937(seed);
    }();
    return uint32_t(generator());
}

} // namespace

PartFile::~PartFile() {
    if (!stream_) return;
    stream_.reset();
    if (!kept_) files_.removeFile(path_);
}

bool PartFile::create(const std::string& folder) {
    for (int i = 0; i < kTries; ++i) {
        path_ = joinPath(folder, formatText("%s%08x%s", kPrefix, unsigned(randomWord()), kSuffix));
        stream_ = files_.createNew(path_);
        if (stream_) return true;
        error_ = files_.lastError();
        if (!isAlreadyExists(error_)) break;
    }
    path_.clear();
    return false;
}

} // namespace zrk
