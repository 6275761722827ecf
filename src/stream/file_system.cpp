// The system's file system: FileStream and the path functions (see file_system.h).
#include "stream/file_system.h"

#include <chrono>
#include <random>

#include "stream/paths.h"
#include "stream/system_error.h"
#include "text/text_format.h"

namespace zrk {

FileSystem::~FileSystem() = default;

// Returns an owned stream, or null after passing the stream's system error code to failed; the
// stream that failed is destroyed on return.
std::unique_ptr<FileStream> FileSystem::open(const std::string& path, uint32_t mode) {
    auto file = std::make_unique<FileStream>();
    if (!file->open(path, mode)) return failed(nullptr, file->lastError());
    return file;
}

std::unique_ptr<FileStream> FileSystem::createNew(const std::string& path) {
    auto file = std::make_unique<FileStream>();
    if (!file->createNew(path)) return failed(nullptr, file->lastError());
    return file;
}

// The zrk:: qualification is needed in these forwarders: an unqualified name would find the member
// of the same name and call itself.
EntryKind FileSystem::entryKind(const std::string& path) { return zrk::entryKind(path); }

std::optional<FileIdentity> FileSystem::identity(const std::string& path) { return zrk::fileIdentity(path); }

std::optional<DriveRoom> FileSystem::room(const std::string& folder) { return driveRoom(folder); }

uint32_t FileSystem::listFiles(const std::string& folder, const std::string& pattern,
                               std::vector<FileEntry>& entries) {
    return zrk::listFiles(folder, pattern, entries);
}

// Of the path forwarders, only replaceFile and removeFile record the system error on failure; the
// others hand back their results as they come.
int FileSystem::replaceFile(const std::string& from, const std::string& to) {
    return zrk::replaceFile(from, to) ? 1 : failed(0, lastSystemError());
}

uint32_t FileSystem::getAttributes(const std::string& path) { return zrk::getAttributes(path); }

int FileSystem::setAttributes(const std::string& path, uint32_t attributes) {
    return zrk::setAttributes(path, attributes);
}

int FileSystem::removeFile(const std::string& path) {
    return zrk::removeFile(path) ? 1 : failed(0, lastSystemError());
}

std::string FileSystem::zoneMark(const std::string& path) { return zrk::zoneMark(path); }

int FileSystem::setZoneMark(const std::string& path, const std::string& mark) {
    return zrk::setZoneMark(path, mark);
}

// One instance serves the whole process and is built on the first call; C++ makes that first
// initialisation happen once even when several threads call at the same time.
FileSystem& systemFileSystem() {
    static FileSystem system;
    return system;
}

namespace {

// Each thread gets its own generator, seeded on that thread's first call from two random_device
// words and two clock readings.
uint32_t randomWord() {
    // The system's random source where it has one; the clock makes sure two runs differ
    // where it does not.
    static thread_local std::mt19937 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()),
                           uint32_t(std::chrono::system_clock::now().time_since_epoch().count())};
        return std::mt19937(seed);
    }();
    return uint32_t(generator());
}

} // namespace

std::unique_ptr<FileStream> createUniqueFile(FileSystem& files, const std::string& folder, const char* prefix,
                                             const char* suffix, std::string& path) {
    // Taken names are someone else's files or planted ones: a few tries settle them.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // For example, a prefix of "tmp", a suffix of ".part" and the word 0x1a2b give
        // "tmp00001a2b.part", because %08x pads the word to eight hex digits.
        path = joinPath(folder, formatText("%s%08x%s", prefix, unsigned(randomWord()), suffix));
        std::unique_ptr<FileStream> file = files.createNew(path);
        if (file) return file;
        // Only a name that is already taken leads to another try, with at most 16 tries in all.
        // Any other failure stops the loop at once; on failure path is cleared and null is
        // returned.
        if (!isAlreadyExists(files.lastError())) break;
    }
    path.clear();
    return nullptr;
}

} // namespace zrk
