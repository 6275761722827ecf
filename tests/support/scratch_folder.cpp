// Scratch folders for the tests.
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace zrk::testing {

namespace {

// The running test's name, fit for a file name (parameterised names carry '/').
std::string testName() {
    // Needs a running test, because the test info is read directly.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

} // namespace

// Tries the stem with 0, 1 and so on; create_directory returns false when the folder is already
// there, so the first unused number wins.
ScratchFolder::ScratchFolder() {
    // Several builds may run the same test at once: take the first name nobody has.
    const std::filesystem::path stem = std::filesystem::temp_directory_path() / ("zrk_" + testName() + "_");
    for (unsigned n = 0;; ++n) {
        host_ = stem;
        host_ += std::to_string(n);
        if (std::filesystem::create_directory(host_)) return;
    }
}

// Errors go into an error_code that is dropped, so the destructor does not throw on a folder it
// cannot remove.
ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(host_, ignored);
}

// Going through u8string keeps the UTF-8 bytes, and every '/' in the folder and the name becomes a
// backslash.
std::string ScratchFolder::path(const std::string& name) const {
    const std::u8string folder = host_.u8string();
    std::string p(folder.begin(), folder.end());
    if (!name.empty()) p += "\\" + name;
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
}

// The name is turned into a u8string so its UTF-8 bytes map to the same file on disk.
std::filesystem::path ScratchFolder::host(const std::string& name) const {
    if (name.empty()) return host_;
    return host_ / std::u8string(name.begin(), name.end());
}

void ScratchFolder::write(const std::string& name, const std::vector<unsigned char>& bytes) const {
    write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void ScratchFolder::write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(host(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // The check runs before the stream closes, so it catches a failed open or write, but not a
    // failure at close.
    EXPECT_TRUE(out.good()) << "cannot write " << name;
}

std::vector<unsigned char> ScratchFolder::read(const std::string& name) const {
    std::ifstream in(host(name), std::ios::binary);
    // On a missing file the stream fails to open, and reading from it gives an empty vector.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

} // namespace zrk::testing
