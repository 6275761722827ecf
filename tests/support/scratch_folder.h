// A folder of a test's own in the system temporary folder, for files the test makes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zrk::testing {

// Made fresh (never one another process is using) and removed, with everything in
// it, when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // A path inside the folder as the code under test takes it: UTF-8, backslashes.
    std::string path(const std::string& name = "") const;
    // The same place for the host library.
    std::filesystem::path host(const std::string& name = "") const;

    void write(const std::string& name, const std::vector<unsigned char>& bytes) const;
    void write(const std::string& name, std::string_view bytes) const;
    // Nothing when the file is missing.
    std::vector<unsigned char> read(const std::string& name) const;

private:
    std::filesystem::path host_;
};

} // namespace zrk::testing
