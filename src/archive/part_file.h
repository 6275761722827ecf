// The file a combine writes before it takes the target's name: made new under a short
// random name in the target's folder, so nothing planted there can be written
// through, and removed again unless the combine kept it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "stream/file_system.h"

namespace zrk {

class PartFile {
public:
    // ".zrk-" + 8 hex digits + ".part": short, so any name the target may have still
    // leaves room, and never the name of an entry already there.
    static constexpr const char* kPrefix = ".zrk-";
    static constexpr const char* kSuffix = ".part";

    explicit PartFile(FileSystem& files) : files_(files) {}
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // Creates the file in `folder`, under another name while a name is taken. False
    // when it cannot be created; error() then holds the system's code.
    bool create(const std::string& folder);
    FileStream& stream() { return *stream_; }
    const std::string& path() const { return path_; }
    uint32_t error() const { return error_; }
    // The file has taken the target's name: nothing to remove any more.
    void keep() { kept_ = true; }

private:
    FileSystem& files_;
    std::unique_ptr<FileStream> stream_;
    std::string path_;
    uint32_t error_ = 0;
    bool kept_ = false;
};

} // namespace zrk
