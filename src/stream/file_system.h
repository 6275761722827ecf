// The file-system calls of the archive core and the archive writer, as one object
// handed to them: the system's own (its calls go to the Win32 or the POSIX backend,
// chosen by CMake) or, in the tests, one that fails a chosen call.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stream/file_stream.h"
#include "stream/paths.h"
#include "text/file_entry.h"

namespace zrk {

class FileSystem {
public:
    FileSystem() = default;
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;
    virtual ~FileSystem();

    // An open file (`mode` as FileStream::open), or null when it cannot be opened.
    virtual std::unique_ptr<FileStream> open(const std::string& path, uint32_t mode);
    // A new file for writing where nothing is at that name yet (FileStream::createNew).
    virtual std::unique_ptr<FileStream> createNew(const std::string& path);
    // As entryKind(), fileIdentity() and driveRoom() in paths.h.
    virtual EntryKind entryKind(const std::string& path);
    virtual std::optional<FileIdentity> identity(const std::string& path);
    virtual std::optional<DriveRoom> room(const std::string& folder);
    // The system's code for the last of open, createNew, replaceFile and removeFile
    // that failed (0: none yet).
    uint32_t lastError() const { return lastError_; }
    // The files of `folder` matching `pattern`, as listFiles() in paths.h.
    virtual uint32_t listFiles(const std::string& folder, const std::string& pattern,
                               std::vector<FileEntry>& entries);
    // Moves `from` over `to` in one step; on failure `to` is unchanged. 1 on success.
    virtual int replaceFile(const std::string& from, const std::string& to);
    virtual uint32_t getAttributes(const std::string& path);
    virtual int setAttributes(const std::string& path, uint32_t attributes);
    // Removes one file. 1 on success.
    virtual int removeFile(const std::string& path);
    // The zone mark of a file that came from the internet, empty when it has none; and
    // giving a file that mark (1 on success, 0 where it cannot be kept).
    virtual std::string zoneMark(const std::string& path);
    virtual int setZoneMark(const std::string& path, const std::string& mark);

protected:
    // Keeps the system's reason for a failure and returns `result`.
    template <typename T> T failed(T result, uint32_t error) {
        lastError_ = error;
        return result;
    }

private:
    std::atomic<uint32_t> lastError_{0};
};

// The system's file system; lives for the whole process.
FileSystem& systemFileSystem();

// A new file in `folder` named `prefix`, eight random hexadecimal digits and `suffix`,
// made exclusively (FileSystem::createNew), so it is surely the caller's own; a name
// that is taken gives way to another. Null when none can be made, with `path` empty and
// the reason in files.lastError().
std::unique_ptr<FileStream> createUniqueFile(FileSystem& files, const std::string& folder, const char* prefix,
                                             const char* suffix, std::string& path);

} // namespace zrk
