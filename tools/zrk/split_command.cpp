// zrk split: the executable (stub + payload) and the volumes, through ArchiveWriter.
#include <filesystem>
#include <iostream>

#include "archive/archive_writer.h"
#include "archive/volume_sizes.h"
#include "chunk/chunk_stream.h"
#include "chunk/chunk_tags.h"
#include "chunk/locate_chunk.h"
#include "commands.h"
#include "english_messages.h"
#include "stream/system_error.h"
#include "interrupt.h"
#include "progress_bar.h"
#include "recovery/recovery_code.h"
#include "recovery/recovery_table.h"
#include "startup/settings_container.h"
#include "stream/file_stream.h"
#include "stream/memory_stream.h"
#include "stream/paths.h"
#include "stub_search.h"
#include "text/text_format.h"
#include "tool_support.h"

namespace zrk::tool {
namespace fs = std::filesystem;

namespace {

// "; could not remove a, b", or "" when nothing is left.
std::string leftoverText(const std::vector<std::string>& leftovers) {
    std::string text;
    for (const std::string& path : leftovers)
        text += (text.empty() ? "; could not remove " : ", ") + shownPath(path);
    return text;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    // Paths that do not exist yet, or that cannot be compared, give false through the error_code
    // instead of an exception, so an output not yet written never matches the input or the stub.
    return fs::equivalent(hostOf(a), hostOf(b), error);
}

// Bytes of the settings container the writer puts right after the stub.
uint64_t settingsContainerSize(const MessageTable& messages) {
    // The buffer only has to be large enough to write the container in memory and measure it: 4096
    // bytes plus 4 + 16 bytes around each message. With ten messages of 100 bytes, that is 4096 +
    // 10 × 120 = 5296 bytes.
    size_t room = 4096;
    for (size_t i = 0; i < kMessageCount; ++i) room += 4 + messages[i].size() + 16;
    std::vector<unsigned char> buffer(room);
    MemoryStream stream;
    stream.attachBuffer(buffer.data(), int32_t(room));
    ChunkStream root;
    root.attach(stream, 0, 0);
    if (!writeSettingsContainer(root, stream, PayloadSettings::builtin(), messages))
        throw ToolError("the wizard's texts do not fit in a settings container");
    // The size is read back from the settings chunk that was just written, so it matches what the
    // writer will place after the stub for these messages.
    return root.child(tags::kSettings)->totalSize();
}

} // namespace

// All the checks come before the key prompt and before any file is written: input, stub, stub size
// and kind, volume and recovery counts, output names and folder. A refused request therefore
// leaves the disk unchanged and asks for no password.
int runSplit(const SplitRequest& request) {
    const std::string input = corePath(request.input);
    if (!pathExists(input)) throw ToolError(request.input + ": no such file");
    if (getAttributes(input) & kAttributeFolder) throw ToolError(request.input + ": is a folder, not a file");
    // The input is opened only to learn its size; it is closed again before the writer reads it.
    FileStream probe;
    if (!probe.open(input, ReadExisting))
        throw ToolError(request.input + ": cannot open the file: " + lastSystemErrorText());
    const uint64_t fileSize = probe.size();
    probe.close();

    const std::string folder = request.outputFolder.empty() ? parentFolder(input) : corePath(request.outputFolder);
    std::string stub;
    if (request.stub.empty()) {
        std::vector<std::string> looked;
        // findStub fills `looked` with every candidate it tried, and those candidates are listed
        // in the error when none is a file.
        stub = findStub(moduleFolder(), request.arch, looked);
        if (stub.empty()) {
            std::string places;
            for (const std::string& place : looked) places += (places.empty() ? "" : ", ") + shownPath(place);
            throw ToolError(std::string(request.arch == StubArch::X64 ? "the x64 combining program "
                                                                      : "the combining program ") +
                            shownPath(stubName(request.arch)) + " was not found (looked for " + places +
                            "); give its path with --stub");
        }
    } else {
        stub = corePath(request.stub);
        if (!pathExists(stub))
            throw ToolError(shownPath(stub) + ": no such file (the program given with --stub)");
        if (getAttributes(stub) & kAttributeFolder)
            throw ToolError(shownPath(stub) + ": is a folder, not the program (given with --stub)");
    }

    // The program looks for its archive description only in the first mebibyte of its
    // own file; behind a larger stub it would end without a word.
    const MessageTable messages = request.english ? englishMessages() : MessageTable::shipped();
    FileStream stubFile;
    if (!stubFile.open(stub, ReadExisting))
        throw ToolError(shownPath(stub) + ": cannot open the stub program: " + lastSystemErrorText());
    // The settings container follows the stub, and a chunk header follows the container, so the
    // archive description starts at payloadEnd minus one header. That starting byte is the one the
    // error reports.
    const uint64_t payloadEnd = stubFile.size() + settingsContainerSize(messages) + ChunkHeader::kSize;
    stubFile.close();
    if (payloadEnd > kLocateWindow)
        throw ToolError(shownPath(stub) + formatText(": the stub program is too large: the archive description would "
                                                     "start at byte %llu, but the program looks for it only in the "
                                                     "first %llu bytes of its file",
                                                     static_cast<unsigned long long>(payloadEnd - ChunkHeader::kSize),
                                                     static_cast<unsigned long long>(kLocateWindow)));
    // Anything else would make an .exe that is no program, or not ours.
    const std::string problem = stubProblem(stub);
    if (!problem.empty())
        throw ToolError(shownPath(stub) + ": " + problem + "; it cannot be the archive's program");

    // The names the writer will use, checked before anything is written.
    const std::string name = baseName(input);
    const size_t dot = name.find_last_of('.');
    // Only the last extension is removed: "data.tar.gz" gives the stem "data.tar". A name with no
    // dot, or whose only dot is at the start such as ".profile", is used whole.
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    // With no -s, the count given with -n is used as it stands.
    uint64_t count = request.volumeCount;
    if (request.volumeSize != 0) {
        // The count is the size rounded up to whole pieces. With 2,500 bytes and 1,000 bytes of
        // data per volume, 2 + 1 = 3 volumes. An empty input gives 0 volumes, and so does a piece
        // of 0, which is allowed only for an empty input.
        const uint64_t piece = volumeDataCapacity(name.size(), request.volumeSize);
        if (piece == 0 && fileSize != 0)
            throw ToolError(request.input + ": a volume of " + groupedNumber(request.volumeSize) +
                            " bytes has no room for data; the smallest is " +
                            groupedNumber(volumeFileSize(name.size(), 1)) + " bytes");
        count = piece == 0 ? 0 : fileSize / piece + (fileSize % piece != 0);
    }
    if (count > kMostVolumes)
        throw ToolError(request.input + ": that makes " + groupedNumber(count) + " volumes, more than the " +
                        groupedNumber(kMostVolumes) + " an archive can have; give a larger -s");
    // A bare number is bytes: "-s 100" meant as megabytes would make a volume of every
    // hundred bytes; "-n 100000" is as likely a slip.
    if (count > kVolumesWithoutForce && !request.force)
        throw ToolError(request.input + ": that makes " + groupedNumber(count) + " volumes; give " +
                        (request.volumeSize != 0 ? "a larger -s" : "a smaller -n") +
                        ", or --force to make them all");
    const uint64_t recovery = request.recovery ? recoveryFiles(*request.recovery, count) : 0;
    if (recovery != 0 && count == 0)
        throw ToolError(request.input + ": an empty file makes no volumes; recovery files would rebuild nothing");
    // Any pair of counts that recoveryCode rejects is reported as exceeding the
    // RecoveryTable::kMaxBlocks files of a recovery set.
    if (recovery != 0 && !recoveryCode(uint32_t(count), uint32_t(recovery)))
        throw ToolError(request.input + ": " + groupedNumber(count) + " volumes and " + groupedNumber(recovery) +
                        " recovery files are more than the " + groupedNumber(RecoveryTable::kMaxBlocks) +
                        " files a recovery set can have; give a larger -s or fewer recovery files");
    // The outputs are the program, then volumes numbered from 001, then recovery files numbered
    // from 001. For the stem "data" with two volumes and one recovery file, that is data.exe,
    // data.001.zrd, data.002.zrd and data.001.zrr.
    std::vector<std::string> outputs{joinPath(folder, stem + ".exe")};
    for (uint64_t v = 1; v <= count; ++v) outputs.push_back(joinPath(folder, formatText("%s.%03u.zrd", stem.c_str(), unsigned(v))));
    for (uint64_t r = 1; r <= recovery; ++r)
        outputs.push_back(joinPath(folder, formatText("%s.%03u.zrr", stem.c_str(), unsigned(r))));
    for (const std::string& out : outputs) {
        // Never even with --force: the input or the stub would be overwritten while read.
        if (sameFile(out, input)) throw ToolError(shownPath(out) + ": would overwrite the input file; use -o");
        if (sameFile(out, stub)) throw ToolError(shownPath(out) + ": would overwrite the stub; use -o");
        if (!request.force && pathExists(out))
            throw ToolError(shownPath(out) + ": already exists (use --force to replace it)");
    }
    // The folder is checked after the names, and it is created only when every output has passed.
    if (pathExists(folder) && !(getAttributes(folder) & kAttributeFolder))
        throw ToolError(shownPath(folder) + ": is a file, not a folder (given with -o)");
    if (!pathExists(folder) && !createFolder(folder))
        throw ToolError(shownPath(folder) + ": cannot create the folder: " + lastSystemErrorText());

    // With newArchive true, readKey refuses an empty key file and, on a terminal, asks for the
    // password a second time.
    const Key key = readKey(request.key, true);

    ProgressBar bar("split");
    ArchiveWriterOptions options;
    options.inputPath = input;
    options.stubPath = stub;
    options.outputFolder = folder;
    options.outputName = stem;
    options.volumeSize = request.volumeSize;
    // The writer receives the size and count as requested; the count computed above was used only
    // for the checks and for the recovery count.
    options.volumeCount = uint32_t(request.volumeCount);
    options.recoveryCount = uint32_t(recovery);
    // At most one of password and keyFilePath is set, according to the key's kind; with no key
    // given, neither is set.
    if (key.kind() == Key::Kind::Password) options.password = key.value();
    if (key.kind() == Key::Kind::KeyFile) options.keyFilePath = key.value();
    options.messages = messages;
    options.settings.maskPassword = request.showPassword ? 0 : 1;
    // Ctrl-C leaves the writer by the exception, after the block in hand.
    options.progress = [&bar](uint64_t done, uint64_t total) {
        bar.update(done, total);
        throwIfInterrupted();
    };
    ProgressBar recoveryBar("recovery files");
    // Each recovery update first finishes the split bar, which closes it before the recovery bar
    // draws.
    options.recoveryProgress = [&](uint64_t done, uint64_t total) {
        bar.finish();
        recoveryBar.update(done, total);
        throwIfInterrupted();
    };
    ArchiveWriter writer(std::move(options));
    int ok = 0;
    try {
        ok = writer.write();
    } catch (const Interrupted&) {
        // Both bars are finished before the Interrupted is thrown again with the writer's
        // leftovers.
        bar.finish();
        recoveryBar.finish();
        // The writer has removed its temporary files; nothing of the archive's names was touched.
        throw Interrupted("interrupted; no file was written or replaced" + leftoverText(writer.leftovers()) +
                          "; " + request.input + " is unchanged");
    }
    bar.finish();
    recoveryBar.finish();
    if (!ok) throw ToolError(shownPath(writer.error()) + leftoverText(writer.leftovers()));
    // The write succeeded, but some temporary files remain; substr(2) removes the leading "; " so
    // the note reads as a sentence.
    if (!writer.leftovers().empty())
        std::cerr << "zrk: note: " << leftoverText(writer.leftovers()).substr(2) << "\n";

    std::cout << "wrote " << shownPath(writer.executablePath()) << " and " << writer.volumePaths().size()
              << (writer.volumePaths().size() == 1 ? " volume" : " volumes")
              << (recovery == 0 ? "" : formatText(" and %u recovery %s", unsigned(recovery), recovery == 1 ? "file" : "files"))
              << " for " << name << " ("
              << sizeText(fileSize) << (key.given() ? ", encrypted" : "") << ")\n";
    return 0;
}

} // namespace zrk::tool
