// Writes the seed corpora of the fuzz targets: archives made by ArchiveWriter and
// the fixed archives, settings containers from the settings writer, and texts.
//   fuzz_make_seeds OUTPUT_FOLDER   (one subfolder per target)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "archive/volume_sizes.h"
#include "chunk/chunk_stream.h"
#include "fuzz_support.h"
#include "startup/settings_container.h"
#include "stream/memory_stream.h"
#include "stream/stream.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// A growable Stream for the settings writer.
class ByteSink : public zrk::Stream {
public:
    // Every byte written so far. A write that runs past the end grows it to at + count, so a seek
    // past the end followed by a write leaves zero bytes in the gap.
    Bytes bytes;
    uint64_t at = 0;
    // Reads always give 0 bytes: the sink only collects what the settings writer puts out.
    int32_t read(void*, uint32_t) override { return 0; }
    int32_t write(const void* buffer, uint32_t count) override {
        // It grows only when the write reaches beyond the current end. A write over earlier bytes
        // overwrites them in place.
        if (bytes.size() < at + count) bytes.resize(at + count);
        std::copy_n(static_cast<const uint8_t*>(buffer), count, bytes.begin() + long(at));
        at += count;
        return int32_t(count);
    }
    // Any position is accepted, even one past the end. The bytes up to it appear only once a later
    // write resizes the vector.
    int seek(uint64_t position) override {
        at = position;
        return 1;
    }
    uint64_t tell() override { return at; }
};

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector, because the
// stream iterator starts at its end.
Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Creates the folder as needed and truncates any seed already there under the same name.
void writeSeed(const fs::path& folder, const std::string& name, const Bytes& bytes) {
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The writer options are given paths with backslashes, so every slash of the host path becomes a
// backslash. hostRead in writtenSet turns them back.
std::string backslashed(const fs::path& path) {
    std::string p = path.string();
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

struct ArchiveSet {
    Bytes exe;
    std::vector<Bytes> volumes;
    std::vector<Bytes> recovery;
};

// Loads the stored archive of this kind from the test vectors: its program and volumes 001 to 003.
// These sets carry no recovery files.
ArchiveSet fixedSet(const std::string& kind) {
    const fs::path folder = fs::path(ZRK_VECTORS_DIR) / "archive" / kind;
    ArchiveSet set{readFile(folder / "archive.exe"), {}, {}};
    for (int v = 1; v <= 3; ++v) set.volumes.push_back(readFile(folder / ("archive.00" + std::to_string(v) + ".zrd")));
    return set;
}

// Empties the scratch folder and fills it with fileSize bytes of patterned data and a 64-byte
// stub. It writes an archive from them, then loads the program and every volume and recovery file
// the writer names into set. It returns false after printing the writer's error.
bool writtenSet(const fs::path& scratch, size_t fileSize, uint64_t volumeSize, const std::string& password,
                ArchiveSet& set, uint32_t recovery = 0) {
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    Bytes input(fileSize);
    for (size_t i = 0; i < fileSize; ++i) input[i] = uint8_t(i * 13 + 5);
    writeSeed(scratch, "data.bin", input);
    writeSeed(scratch, "stub.bin", Bytes(64, 0x90));
    zrk::ArchiveWriterOptions options;
    options.inputPath = backslashed(scratch / "data.bin");
    options.stubPath = backslashed(scratch / "stub.bin");
    options.outputFolder = backslashed(scratch);
    options.outputName = "archive";
    // Sized by the data a volume holds; the writer takes the size of the whole file.
    options.volumeSize = zrk::volumeFileSize(std::string("data.bin").size(), volumeSize);
    options.password = password;
    options.bufferSize = 64;
    options.recoveryCount = recovery;
    zrk::ArchiveWriter writer(options);
    if (!writer.write()) {
        std::fprintf(stderr, "archive writer: %s\n", writer.error().c_str());
        return false;
    }
    set.exe = readFile(scratch / "archive.exe");
    set.volumes.clear();
    // The writer names its files with backslashes. They become slashes again before the host reads
    // them.
    auto hostRead = [](std::string path) {
        for (char& c : path)
            if (c == '\\') c = '/';
        return readFile(path);
    };
    for (const std::string& path : writer.volumePaths()) set.volumes.push_back(hostRead(path));
    set.recovery.clear();
    for (const std::string& path : writer.recoveryPaths()) set.recovery.push_back(hostRead(path));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path scratch = out / "scratch";

    std::vector<std::pair<std::string, ArchiveSet>> sets = {{"plain", fixedSet("plain")},
                                                            {"encrypted", fixedSet("encrypted")}};
    ArchiveSet set;
    // Each written set reuses the scratch folder, which writtenSet empties first, so every set is
    // held in memory before the next one is written.
    if (!writtenSet(scratch, 300, 100, "", set)) return 1;
    sets.emplace_back("written", set);
    if (!writtenSet(scratch, 90, 200, "zrk-sample", set)) return 1;
    sets.emplace_back("written-encrypted", set);
    // A zero-byte input gives the empty-file case.
    if (!writtenSet(scratch, 0, 100, "", set)) return 1;
    sets.emplace_back("written-empty", set);
    // A volume and its recovery file, and the same with the volume to rebuild.
    for (const std::string password : {"", "zrk-sample"}) {
        if (!writtenSet(scratch, 700, 1000, password, set, 1)) return 1;
        for (const bool missing : {false, true}) {
            Bytes recovery;
            // The three packed files follow the order fuzz_recovery unpacks: program, volume,
            // recovery file. An empty volume makes that target leave the volume out, so its repair
            // has one to rebuild.
            zrk::fuzz::packFile(recovery, set.exe);
            zrk::fuzz::packFile(recovery, missing ? Bytes{} : set.volumes[0]);
            zrk::fuzz::packFile(recovery, set.recovery[0]);
            writeSeed(out / "fuzz_recovery", std::string(password.empty() ? "plain" : "encrypted") +
                                                 (missing ? "-missing" : ""), recovery);
        }
    }
    fs::remove_all(scratch);

    for (const auto& [name, s] : sets) {
        // Sets whose name contains "encrypted" get the leading flags byte 3, the others 0. That
        // byte opens both the readers seed and the combine seed.
        const uint8_t flags = name.find("encrypted") != std::string::npos ? 3 : 0;
        Bytes readers{flags};
        zrk::fuzz::packFile(readers, s.exe);
        // The readers seed holds the program and at most the first volume. The combine seed below
        // holds the program and every volume.
        if (!s.volumes.empty()) zrk::fuzz::packFile(readers, s.volumes[0]);
        writeSeed(out / "fuzz_archive_readers", name, readers);

        Bytes combine{flags};
        zrk::fuzz::packFile(combine, s.exe);
        for (const Bytes& v : s.volumes) zrk::fuzz::packFile(combine, v);
        writeSeed(out / "fuzz_combine", name, combine);

        writeSeed(out / "fuzz_locate", name + ".exe", s.exe);
        // Selectors for ZRKD/INFO, ZRKD/DATA and ZRKD/DFDT ahead of a volume.
        for (const Bytes& path : {Bytes{1, 2, 5, 5}, Bytes{1, 3, 5, 5}, Bytes{1, 4, 5, 5}}) {
            Bytes chunk = path;
            if (!s.volumes.empty()) chunk.insert(chunk.end(), s.volumes[0].begin(), s.volumes[0].end());
            // Each chunk seed is named after the selector's second byte, so the names end in 2, 3
            // or 4.
            writeSeed(out / "fuzz_chunk", name + "-" + std::to_string(path[1]), chunk);
        }
    }

    // The built-in settings and texts are written from position 0. They seed the settings target
    // as they are, and the chunk target behind the selector 0, 2, 5, 5.
    ByteSink builtin;
    zrk::writeSettingsContainer(builtin, 0, zrk::PayloadSettings::builtin(), zrk::MessageTable::builtin());
    writeSeed(out / "fuzz_settings", "builtin", builtin.bytes);
    writeSeed(out / "fuzz_chunk", "settings", [&] {
        Bytes b{0, 2, 5, 5};
        b.insert(b.end(), builtin.bytes.begin(), builtin.bytes.end());
        return b;
    }());
    // This table has only entries 0 and 44 set and uses default-constructed payload settings.
    ByteSink sparse;
    zrk::MessageTable few;
    few[0] = "a";
    few[44] = "last";
    zrk::writeSettingsContainer(sparse, 0, zrk::PayloadSettings{}, few);
    writeSeed(out / "fuzz_settings", "sparse", sparse.bytes);

    const zrk::MessageTable messages = zrk::MessageTable::builtin();
    // Every fifth built-in message, as raw bytes, seeds the UTF target.
    for (size_t i = 0; i < zrk::kMessageCount; i += 5)
        writeSeed(out / "fuzz_utf", "message" + std::to_string(i), Bytes(messages[i].begin(), messages[i].end()));
    writeSeed(out / "fuzz_utf", "astral", Bytes{0xF0, 0x9F, 0x98, 0x80, 'a', 0xE6, 0x97, 0xA5, 0xED, 0xA0, 0x80});
    writeSeed(out / "fuzz_utf", "surrogates", Bytes{0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xDC, 0x41, 0x00});
    return 0;
}
