// ArchiveWriter: cuts one file into the executable (stub + settings + archive
// description) and its volumes, in one pass over the input with one block buffer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_records.h"
#include "startup/message_table.h"
#include "stream/file_system.h"
#include "startup/payload_settings.h"

namespace zrk {

struct ArchiveWriterOptions {
    std::string inputPath;
    std::string stubPath;
    std::string outputFolder;
    // Output files are <outputName>.exe and <outputName>.001.zrd ...; empty: the input's
    // name without its extension.
    std::string outputName;
    // One of the two: the most bytes a volume file may have, its records included
    // (volume_sizes.h), or the number of volumes.
    uint64_t volumeSize = 0;
    uint32_t volumeCount = 0;
    // Encrypted when `encrypt` is set or a password or key file is given.
    bool encrypt = false;
    std::string password;
    std::string keyFilePath;
    PayloadSettings settings = PayloadSettings::builtin();
    MessageTable messages = MessageTable::shipped();
    // Fixed values for reproducible archives; by default random, and the input's own.
    std::optional<std::array<unsigned char, ArchiveHeader::kIdSize>> archiveId;
    std::optional<uint64_t> lastWriteTime;
    std::optional<uint32_t> attributes;
    // Recovery files <outputName>.001.zrr ... made from the volumes; 0: none.
    uint32_t recoveryCount = 0;
    uint32_t bufferSize = 0x400000;
    // The threads that write an encrypted archive, a volume each; 0: one a core
    // (defaultWorkerCount). With 1, one volume after another.
    uint32_t workers = 0;
    std::function<void(uint64_t done, uint64_t total)> progress;
    // While the recovery files are made, after the volumes: how far through the
    // stripes. Without it, `progress` hears of the whole file done after each block.
    std::function<void(uint64_t done, uint64_t total)> recoveryProgress;
};

class ArchiveWriter {
public:
    explicit ArchiveWriter(ArchiveWriterOptions options, FileSystem& files = systemFileSystem());
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // Every file is written under a temporary name of its own in the output folder and
    // takes its place only when all are complete and on the disk; files of those names
    // that were there stay as they were until then.
    // 1 when the archive is in place; otherwise 0 and error() says what failed, and
    // every file is as it was before (also when an exception leaves it).
    int write();
    const std::string& error() const { return error_; }
    const std::string& executablePath() const { return executablePath_; }
    const std::vector<std::string>& volumePaths() const { return volumePaths_; }
    const std::vector<std::string>& recoveryPaths() const { return recoveryPaths_; }
    // Files it made but could not remove again; after a failure, also the earlier
    // files it could not put back (under their temporary names).
    const std::vector<std::string>& leftovers() const { return leftovers_; }

private:
    int fail(const std::string& message);
    // A file of the archive while it is written: its temporary name, its place, and the
    // name under which the file that held that place waits.
    struct Staged {
        std::string temporary;
        std::string target;
        std::string backup;   // reserved name, empty when none is held
        bool hasOld = false;  // `backup` holds the earlier target
        bool placed = false;  // the new file is at `target`
    };
    // A new file of a fresh temporary name in the output folder, or null and the
    // system's reason.
    std::unique_ptr<FileStream> createTemporary(std::string& path, std::string& reason);
    // Such a file staged for `target`; when none can be made, error() says why.
    std::unique_ptr<FileStream> stage(const std::string& target);
    // Moves the earlier files aside and the new ones into place.
    int commit();
    // Puts back what commit() moved and removes what write() made.
    void undo();
    using Create = std::function<std::unique_ptr<FileStream>(const std::string&)>;
    // One volume's file, its place in the input, and its records as stored.
    struct VolumePlan {
        std::string path;
        uint64_t start = 0;
        uint64_t size = 0;
        std::vector<unsigned char> info;
        DateRecord placeholder;
        std::optional<ArchiveHeader> keyHeader;  // encrypted: the plain header the piece is keyed with
    };
    int writeFiles(const Create& create);
    // The recovery files of the volumes staged so far, for the program whose "INFO"
    // record is `programInfo`; read through `opened` where it has each volume.
    int writeRecovery(const Create& create, const std::string& stem, const std::vector<unsigned char>& programInfo,
                      uint64_t fileSize, const std::vector<FileStream*>& opened);
    // The volumes of an encrypted archive, one per worker thread, each reading its own
    // piece of the input. Done: all written and `fileCrc` is the input's CRC; Failed:
    // error() says what failed first in volume order; NotRun: no worker started.
    enum class Parallel { Done, Failed, NotRun };
    Parallel writeInParallel(uint32_t count, const std::function<VolumePlan(uint32_t)>& planOf,
                             const std::string& password, const Create& create, uint32_t blockSize,
                             uint64_t fileSize, uint32_t& fileCrc);

    ArchiveWriterOptions options_;
    FileSystem& files_;
    std::string error_;
    std::string executablePath_;
    std::vector<std::string> volumePaths_;
    std::vector<std::string> recoveryPaths_;
    std::vector<Staged> staged_;
    std::vector<std::string> leftovers_;
};

} // namespace zrk
