// The combining program's places: beside the tool, in the package's data folder,
// in the build tree.
#include "stub_search.h"

#include <algorithm>
#include <vector>

#include "stream/system_error.h"
#include "stream/byte_order.h"
#include "stream/file_stream.h"
#include "stream/paths.h"

namespace zrk::tool {
namespace {

bool endsWith(const std::string& text, const std::string& tail) {
    // compare checks the last tail.size() characters; the size test comes first so that
    // text.size() - tail.size() cannot wrap around.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool isFile(const std::string& path) { return pathExists(path) && !(getAttributes(path) & kAttributeFolder); }

// The FileDescription of the programs' version record (resources/zrkcombine.rc), as
// the record stores it: UTF-16 little-endian.
std::vector<unsigned char> stubMarker() {
    // Each ASCII character followed by a zero byte is that character in UTF-16 little-endian,
    // which is how the version record stores the text.
    std::vector<unsigned char> marker;
    for (const char c : std::string_view("ZRK self-combining split file")) {
        marker.push_back(static_cast<unsigned char>(c));
        marker.push_back(0);
    }
    return marker;
}

} // namespace

std::string stubName(StubArch arch) { return arch == StubArch::X64 ? "x64\\zrkcombine.exe" : "zrkcombine.exe"; }

std::vector<std::string> stubCandidates(const std::string& toolFolder, StubArch arch) {
    const std::string name = stubName(arch);
    // The spot beside the tool and the share\zrk spot are always candidates; a third is added only
    // in a build tree.
    std::vector<std::string> places{
        joinPath(toolFolder, name),
        joinPath(joinPath(joinPath(parentFolder(toolFolder), "share"), "zrk"), name)};
    if (endsWith(toolFolder, "\\tools\\zrk")) {
        // The tool folder ends in \tools\zrk, so going up two levels reaches the folder that
        // should hold CMakeCache.txt.
        const std::string build = parentFolder(parentFolder(toolFolder));
        if (isFile(joinPath(build, "CMakeCache.txt"))) {
            const char* besideBuild =
                arch == StubArch::X64 ? "windows64\\src\\app\\zrkcombine.exe" : "windows\\src\\app\\zrkcombine.exe";
#ifdef _WIN32
            // A Windows build's own program has the tool's architecture.
            if ((arch == StubArch::X64) == (sizeof(void*) == 8)) besideBuild = nullptr;
#endif
            places.push_back(besideBuild ? joinPath(parentFolder(build), besideBuild)
                                         : joinPath(build, "src\\app\\zrkcombine.exe"));
        }
    }
    return places;
}

std::string findStub(const std::string& toolFolder, StubArch arch, std::vector<std::string>& looked) {
    looked = stubCandidates(toolFolder, arch);
    // Candidates are tried in stubCandidates order, and the first one that exists as a non-folder
    // wins.
    for (const std::string& place : looked)
        if (isFile(place)) return place;
    return {};
}

std::string stubProblem(const std::string& path) {
    FileStream file;
    if (!file.loadWhole(path)) return "cannot read the file: " + lastSystemErrorText();
    const unsigned char* bytes = file.loadedBuffer();
    const uint64_t size = file.size();
    // The DOS header's "MZ", and at the offset it gives, the "PE" signature.
    const uint32_t pe = size >= 0x40 ? loadLe32(bytes + 0x3C) : 0;
    const bool image = size >= 0x40 && bytes[0] == 'M' && bytes[1] == 'Z' && pe <= size - 4 &&
                       std::equal(bytes + pe, bytes + pe + 4, "PE\0\0");
    if (!image) return "not a Windows program";
    const std::vector<unsigned char> marker = stubMarker();
    // The whole file is searched for the marker; finding no match means the marker's description
    // is absent.
    if (std::search(bytes, bytes + size, marker.begin(), marker.end()) == bytes + size)
        return "a Windows program, but not the combining program";
    return "";
}

} // namespace zrk::tool
