// Writing archives: volumes first, streaming the input once, then the executable,
// which is the only member whose date record the combine reads. The whole-file CRC
// in word 0 of every date record is known only at the end, so the volumes' date
// records are rewritten then (32 bytes and two headers each, not the data).
#include "archive/archive_writer.h"

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <system_error>
#include <thread>

#include "archive/key_file_hash.h"
#include "archive/stored_name.h"
#include "archive/volume_pool.h"
#include "archive/volume_sizes.h"
#include "chunk/chunk_stream.h"
#include "chunk/chunk_tags.h"
#include "crypto/crc32.h"
#include "crypto/stream_cipher.h"
#include "platform/scope_exit.h"
#include "recovery/block_files.h"
#include "recovery/recovery_identity.h"
#include "recovery/recovery_writer.h"
#include "startup/settings_container.h"
#include "stream/byte_order.h"
#include "stream/copy_buffer.h"
#include "stream/file_system.h"
#include "stream/paths.h"
#include "stream/room_check.h"
#include "stream/system_error.h"
#include "text/file_entry.h"
#include "text/text_format.h"

namespace zrk {
namespace {

constexpr uint32_t kMaxBlock = 0x7FFFFFF0;

// "INFO": the header and the length-prefixed name, each part under its own key.
std::vector<unsigned char> infoRecord(const ArchiveHeader& plain, const std::string& name, bool encrypted,
                                      const std::string& password) {
    std::vector<unsigned char> record(ArchiveHeader::kSize + 4 + name.size());
    std::copy(plain.bytes.begin(), plain.bytes.end(), record.begin());
    storeLe32(record.data() + ArchiveHeader::kSize, uint32_t(name.size()));
    std::copy(name.begin(), name.end(), record.begin() + ArchiveHeader::kSize + 4);
    if (encrypted) {
        StreamCipher recordKey;
        recordKey.setKey(password, plain.bytes.data(), ArchiveHeader::kSize);
        recordKey.encrypt(record.data() + ArchiveHeader::kSize, int32_t(record.size() - ArchiveHeader::kSize));
        StreamCipher headerKey;
        headerKey.setPassword(0, password);
        headerKey.encrypt(record.data() + 4, ArchiveHeader::kSize - 4);
    }
    return record;
}

DateRecord storedDate(DateRecord date, const ArchiveHeader& plain, bool encrypted, const std::string& password) {
    if (encrypted) {
        StreamCipher recordKey;
        recordKey.setKey(password, plain.bytes.data(), ArchiveHeader::kSize);
        recordKey.encrypt(date.bytes.data(), DateRecord::kSize);
    }
    return date;
}

// Adds a leaf to `container` and writes its data and header.
bool writeLeaf(ChunkStream& container, Stream& stream, const char* tag, const void* bytes, uint64_t size) {
    if (!container.addChild(tag)) return false;
    ChunkStream& leaf = *container.child(tag);
    if (!stream.seek(leaf.dataPosition())) return false;
    if (size != 0 && !leaf.writeData(bytes, size)) return false;
    return leaf.finishData() && leaf.writeHeader();
}

// The failed step on `path` and the system's reason, read at once.
std::string failure(const std::string& path, const char* step) {
    return path + ": " + step + ": " + lastSystemErrorText();
}

// Rewrites the date record of a finished volume and the headers that cover it; the
// file, still open, or none.
std::unique_ptr<FileStream> patchDate(FileSystem& files, const std::string& path, const DateRecord& stored) {
    std::unique_ptr<FileStream> file = files.open(path, ReadWriteExisting);
    if (!file) return nullptr;
    ChunkStream root;
    root.attach(*file, 0, file->size());
    ChunkStream* container = root.child(tags::kArchive);
    if (!container) return nullptr;
    // Children in file order, so the container's CRC combines them in that order.
    ChunkStream* info = container->child(tags::kInfo);
    ChunkStream* date = container->child(tags::kDate);
    ChunkStream* data = container->child(tags::kData);
    if (!info || !date || !data) return nullptr;
    if (!file->seek(date->dataPosition()) || !date->writeData(stored.bytes.data(), DateRecord::kSize) ||
        !date->finishData() || !date->writeHeader())
        return nullptr;
    if (!container->updateFromChildren() || !container->writeHeader()) return nullptr;
    return file;
}

// Puts each of `files` on the disk; "" or what failed first, named as in `names`.
std::string syncFiles(const std::vector<std::unique_ptr<FileStream>>& files, const std::vector<std::string>& names) {
    for (size_t i = 0; i < files.size(); ++i)
        if (!files[i]->sync()) return failure(names[i], "cannot write");
    return "";
}

// The records of one volume and its piece of the input, read from where `input`
// stands, CRC'd as plain bytes into `crc` and encrypted with `cipher` when there is
// one. `moved` hears of every block written. "" or what failed; `path` names the
// volume and `inputPath` the input in it.
std::string writeVolume(FileStream& out, const std::string& path, const std::string& inputPath, Stream& input,
                        uint64_t size, const std::vector<unsigned char>& info, const DateRecord& placeholder,
                        StreamCipher* cipher, unsigned char* block, uint32_t blockSize, uint32_t& crc,
                        const std::function<void(uint32_t)>& moved) {
    ChunkStream root;
    root.attach(out, 0, 0);
    if (!root.addChild(tags::kArchive)) return failure(path, "cannot write");
    ChunkStream& container = *root.child(tags::kArchive);
    if (!writeLeaf(container, out, tags::kInfo, info.data(), info.size()) ||
        !writeLeaf(container, out, tags::kDate, placeholder.bytes.data(), DateRecord::kSize) ||
        !container.addChild(tags::kData))
        return failure(path, "cannot write");
    ChunkStream& data = *container.child(tags::kData);
    if (!out.seek(data.dataPosition())) return failure(path, "cannot write");
    const Crc32 crc32;
    crc = 0;
    for (uint64_t left = size; left != 0;) {
        const uint32_t k = left < blockSize ? uint32_t(left) : blockSize;
        if (input.read(block, k) != int32_t(k)) return failure(inputPath, "cannot read");
        crc = crc32.update(block, k, crc);
        if (cipher) cipher->encrypt(block, int32_t(k));
        if (!data.writeData(block, k)) return failure(path, "cannot write");
        left -= k;
        moved(k);
    }
    if (!data.finishData() || !data.writeHeader() || !container.updateFromChildren() || !container.writeHeader() ||
        !out.close())
        return failure(path, "cannot write");
    return "";
}

} // namespace

ArchiveWriter::ArchiveWriter(ArchiveWriterOptions options, FileSystem& files)
    : options_(std::move(options)), files_(files) {}

ArchiveWriter::~ArchiveWriter() { wipeString(options_.password); }

int ArchiveWriter::fail(const std::string& message) {
    error_ = message;
    return 0;
}

int ArchiveWriter::writeFiles(const std::function<std::unique_ptr<FileStream>(const std::string&)>& create) {
    const std::string name = baseName(options_.inputPath);
    const std::string problem = storedNameProblem(name);
    if (!problem.empty()) return fail("the input's name cannot be stored: " + name + ": " + problem);
    std::string stem = options_.outputName;
    if (stem.empty()) stem = name.substr(0, name.find_last_of('.') == 0 ? name.size() : name.find_last_of('.'));

    std::string password = options_.password;
    ScopeExit wipePassword([&] { wipeString(password); });
    bool encrypted = options_.encrypt || !options_.password.empty();
    if (!options_.keyFilePath.empty()) {
        encrypted = true;
        uint32_t error = 0;
        switch (hashKeyFile(files_, options_.keyFilePath, password, error)) {
        case KeyFileHash::Hashed:
            break;
        case KeyFileHash::CannotOpen:
            return fail(options_.keyFilePath + ": cannot open the key file: " + systemErrorText(error));
        case KeyFileHash::CannotRead:
            return fail(options_.keyFilePath + ": cannot read: " + systemErrorText(error));
        }
    }

    std::unique_ptr<FileStream> opened = files_.open(options_.inputPath, ReadExisting);
    if (!opened) return fail(failure(options_.inputPath, "cannot open"));
    FileStream& input = *opened;
    const uint64_t fileSize = input.size();

    uint64_t perVolume = options_.volumeSize;
    uint64_t count64 = 0;
    if (perVolume != 0) {
        perVolume = volumeDataCapacity(name.size(), options_.volumeSize);
        if (perVolume == 0 && fileSize != 0)
            return fail(
                formatText("a volume of %llu bytes cannot hold any data: with the name %s its records take "
                           "%llu bytes",
                           static_cast<unsigned long long>(options_.volumeSize), name.c_str(),
                           static_cast<unsigned long long>(volumeFileSize(name.size(), 0))));
        count64 = perVolume == 0 ? 0 : fileSize / perVolume + (fileSize % perVolume != 0);
    } else if (options_.volumeCount != 0) {
        count64 = options_.volumeCount;
        perVolume = fileSize / count64 + (fileSize % count64 != 0);
    } else if (fileSize != 0) {
        return fail("neither a volume size nor a volume count was given");
    }
    if (count64 > 999999) return fail("too many volumes");
    const uint32_t count = uint32_t(count64);
    // Every volume's size is known and nothing is written yet: a drive that cannot hold
    // them is named now, not after minutes of writing. The program adds little beside
    // them and is left out; writing still handles a full disk.
    if (count != 0) {
        const uint64_t lastData = fileSize - uint64_t(count - 1) * perVolume;
        const uint64_t largest = volumeFileSize(name.size(), std::min(perVolume, fileSize));
        // A recovery file is about as large as the largest volume.
        const uint64_t total = uint64_t(count - 1) * volumeFileSize(name.size(), perVolume) +
                               volumeFileSize(name.size(), lastData) + options_.recoveryCount * largest;
        if (const std::optional<DriveRoom> room = files_.room(options_.outputFolder))
            if (const std::optional<RoomShortage> shortage = checkRoom(*room, largest, total))
                return fail(options_.outputFolder + ": the volumes do not fit (" +
                            systemErrorText(shortage->error) + "; " + shortage->figures + ")");
    }

    std::array<unsigned char, ArchiveHeader::kIdSize> id{};
    if (options_.archiveId) {
        id = *options_.archiveId;
    } else {
        std::random_device random;
        for (size_t i = 0; i < id.size(); i += 4) storeLe32(id.data() + i, random());
    }

    DateRecord date;
    {
        std::vector<FileEntry> entries;
        files_.listFiles(parentFolder(options_.inputPath), name, entries);
        // The name is the pattern; where matching ignores case, prefer the exact name.
        const FileEntry* own = entries.empty() ? nullptr : &entries.front();
        for (const FileEntry& entry : entries)
            if (entry.name == name) own = &entry;
        const uint64_t time = own ? own->lastWriteTime : 0;
        const uint32_t attributes = own ? own->attributes : 0;
        date.setLastWriteTime(options_.lastWriteTime.value_or(time));
        date.setAttributes(options_.attributes.value_or(attributes));
    }

    auto header = [&](uint32_t index, uint64_t dataSize) {
        ArchiveHeader h;
        h.setFlags(encrypted ? ArchiveHeader::kEncrypted : 0);
        h.setVolumeIndex(index);
        h.setVolumeCount(count);
        h.setCheckWord(0);
        h.setVolumeDataSize(dataSize);
        h.setFileSize(fileSize);
        h.setArchiveId(id);
        return h;
    };

    const uint32_t blockSize = options_.bufferSize == 0 ? 1 : std::min(options_.bufferSize, kMaxBlock);
    const CopyBuffer block = allocateCopyBuffer(blockSize);
    if (!block) return fail("cannot allocate the block buffer");

    Crc32 crc32;
    uint32_t fileCrc = 0;
    uint64_t done = 0;
    volumePaths_.clear();
    recoveryPaths_.clear();
    if (options_.progress) options_.progress(0, fileSize);

    auto planOf = [&](uint32_t v) {
        const uint64_t start = uint64_t(v) * perVolume;
        const uint64_t size = start >= fileSize ? 0 : std::min(perVolume, fileSize - start);
        const ArchiveHeader plain = header(v, size);
        VolumePlan plan{joinPath(options_.outputFolder, formatText("%s.%03u.zrd", stem.c_str(), v + 1)), start, size,
                        infoRecord(plain, name, encrypted, password), storedDate(date, plain, encrypted, password),
                        std::nullopt};
        if (encrypted) plan.keyHeader = plain;
        return plan;
    };
    // Encrypted volumes are independent: one per core. Otherwise (and where no worker
    // starts) one after another, in one pass over the input.
    const Parallel parallel =
        encrypted ? writeInParallel(count, planOf, password, create, blockSize, fileSize, fileCrc)
                  : Parallel::NotRun;
    if (parallel == Parallel::Failed) return 0;
    for (uint32_t v = 0; parallel == Parallel::NotRun && v < count; ++v) {
        const VolumePlan plan = planOf(v);
        volumePaths_.push_back(plan.path);
        std::unique_ptr<FileStream> created = create(plan.path);
        if (!created) return 0;
        StreamCipher cipher;
        if (plan.keyHeader) cipher.setKey(password, plan.keyHeader->bytes.data(), ArchiveHeader::kSize);
        uint32_t pieceCrc = 0;
        const std::string error = writeVolume(*created, plan.path, options_.inputPath, input, plan.size,
                                              plan.info, plan.placeholder, plan.keyHeader ? &cipher : nullptr,
                                              block.get(), blockSize, pieceCrc, [&](uint32_t k) {
                                                  done += k;
                                                  if (options_.progress) options_.progress(done, fileSize);
                                              });
        if (!error.empty()) return fail(error);
        fileCrc = crc32.combine(fileCrc, 0, pieceCrc, plan.size);
    }
    input.close();
    date.setFileCrc(fileCrc);

    // With recovery files, the volumes go to the disk while the recovery files are made
    // from them: reading them back and encoding then costs little more than the wait.
    // Both go through the one handle of each volume (Windows would refuse a second one
    // for writing while it is read), so only as many volumes as are kept open at once.
    const bool recovery = options_.recoveryCount != 0;
    const bool overlap = recovery && count <= BlockFiles::kKeptOpen;
    std::vector<std::unique_ptr<FileStream>> patched;
    for (uint32_t v = 0; v < count; ++v) {
        const uint64_t start = uint64_t(v) * perVolume;
        const uint64_t size = start >= fileSize ? 0 : std::min(perVolume, fileSize - start);
        // Volumes are staged in their order, before the program.
        std::unique_ptr<FileStream> file =
            patchDate(files_, staged_[v].temporary, storedDate(date, header(v, size), encrypted, password));
        if (!file || (!overlap && (!file->sync() || !file->close())))
            return fail(failure(volumePaths_[v], "cannot write"));
        if (overlap) patched.push_back(std::move(file));
    }
    const ArchiveHeader plain = header(count, 0);
    const auto info = infoRecord(plain, name, encrypted, password);
    if (recovery) {
        std::string syncError;
        std::thread syncing;
        try {
            if (!patched.empty()) syncing = std::thread([&] { syncError = syncFiles(patched, volumePaths_); });
        } catch (const std::system_error&) {
            syncError = syncFiles(patched, volumePaths_);
        }
        // However the recovery files end (a failure, a stop from the progress call),
        // the thread is done with the volumes before they are closed.
        ScopeExit joinSyncing([&] {
            if (syncing.joinable()) syncing.join();
        });
        std::vector<FileStream*> opened;
        for (const std::unique_ptr<FileStream>& file : patched) opened.push_back(file.get());
        const int made = writeRecovery(create, stem, info, fileSize, opened);
        if (syncing.joinable()) syncing.join();
        if (!syncError.empty()) return fail(syncError);
        if (!made) return 0;
        for (size_t v = 0; v < patched.size(); ++v)
            if (!patched[v]->close()) return fail(failure(volumePaths_[v], "cannot write"));
    }

    // The executable: the stub as it stands, then "ZRKS" and "ZRKD".
    executablePath_ = joinPath(options_.outputFolder, stem + ".exe");
    std::unique_ptr<FileStream> stubFile = files_.open(options_.stubPath, ReadExisting);
    if (!stubFile) return fail(failure(options_.stubPath, "cannot open"));
    FileStream& stub = *stubFile;
    std::unique_ptr<FileStream> exeFile = create(executablePath_);
    if (!exeFile) return 0;
    FileStream& exe = *exeFile;
    const uint64_t stubSize = stub.size();
    for (uint64_t left = stubSize; left != 0;) {
        const uint32_t k = left < blockSize ? uint32_t(left) : blockSize;
        if (stub.read(block.get(), k) != int32_t(k)) return fail(failure(options_.stubPath, "cannot read"));
        if (exe.write(block.get(), k) != int32_t(k)) return fail(failure(executablePath_, "cannot write"));
        left -= k;
    }
    stubFile.reset();
    ChunkStream root;
    root.attach(exe, stubSize, 0);
    if (!writeSettingsContainer(root, exe, options_.settings, options_.messages))
        return fail(failure(executablePath_, "cannot write"));
    if (!root.addChild(tags::kArchive)) return fail(failure(executablePath_, "cannot write"));
    ChunkStream& container = *root.child(tags::kArchive);
    const DateRecord stored = storedDate(date, plain, encrypted, password);
    if (!writeLeaf(container, exe, tags::kInfo, info.data(), info.size()) ||
        !writeLeaf(container, exe, tags::kDate, stored.bytes.data(), DateRecord::kSize) ||
        !writeLeaf(container, exe, tags::kData, nullptr, 0) || !container.updateFromChildren() ||
        !container.writeHeader() || !exe.sync())
        return fail(failure(executablePath_, "cannot write"));
    if (!exe.close()) return fail(failure(executablePath_, "cannot write"));
    return 1;
}

int ArchiveWriter::writeRecovery(const Create& create, const std::string& stem,
                                 const std::vector<unsigned char>& programInfo, uint64_t fileSize,
                                 const std::vector<FileStream*>& opened) {
    if (volumePaths_.empty()) return fail("an empty file makes no volumes, so recovery files would rebuild nothing");
    // The volumes are staged first, in their order.
    std::vector<std::string> volumes;
    for (size_t v = 0; v < volumePaths_.size(); ++v) volumes.push_back(staged_[v].temporary);
    std::vector<RecoveryOutput> outputs;
    for (uint32_t r = 0; r < options_.recoveryCount; ++r) {
        const std::string path = joinPath(options_.outputFolder, formatText("%s.%03u.zrr", stem.c_str(), r + 1));
        recoveryPaths_.push_back(path);
        std::unique_ptr<FileStream> file = create(path);
        if (!file) return 0;
        outputs.push_back({path, std::move(file)});
    }
    // The progress call between blocks lets the caller stop the work there.
    const std::string error =
        writeRecoveryFiles(files_, volumes, opened, volumePaths_, recordDigest(programInfo.data(), programInfo.size()),
                           outputs, [&](uint64_t done, uint64_t total) {
                               if (options_.recoveryProgress)
                                   options_.recoveryProgress(done, total);
                               else if (options_.progress)
                                   options_.progress(fileSize, fileSize);
                           });
    return error.empty() ? 1 : fail(error);
}

ArchiveWriter::Parallel ArchiveWriter::writeInParallel(uint32_t count,
                                                       const std::function<VolumePlan(uint32_t)>& planOf,
                                                       const std::string& password, const Create& create,
                                                       uint32_t blockSize, uint64_t fileSize,
                                                       uint32_t& fileCrc) {
    const uint32_t workers =
        options_.workers != 0 ? std::min(options_.workers, count) : defaultWorkerCount(count);
    if (workers < 2) return Parallel::NotRun;
    std::vector<CopyBuffer> blocks;
    for (uint32_t i = 0; i < workers; ++i) {
        blocks.push_back(allocateCopyBuffer(blockSize));
        if (!blocks.back()) return Parallel::NotRun;
    }

    // A volume's state from its hand-out to its settling; only the volumes in flight
    // have one, so a split into many volumes costs no memory per volume.
    struct Volume {
        VolumePlan plan;
        std::unique_ptr<FileStream> out;
        std::string error;
        uint32_t crc = 0;
    };
    std::vector<std::unique_ptr<Volume>> volumes(count);
    VolumePool pool(workers);
    const Crc32 crc32;
    VolumePool::Tasks tasks;
    tasks.prepare = [&](uint32_t index) {
        volumes[index] = std::make_unique<Volume>();
        Volume& v = *volumes[index];
        v.plan = planOf(index);
        volumePaths_.push_back(v.plan.path);
        v.out = create(v.plan.path);
        if (!v.out) v.error = error_;
        return v.out != nullptr;
    };
    tasks.work = [&](uint32_t index, uint32_t worker) {
        Volume& v = *volumes[index];
        std::unique_ptr<FileStream> input = files_.open(options_.inputPath, ReadExisting);
        if (!input) {
            v.error = failure(options_.inputPath, "cannot open");
        } else if (!input->seek(v.plan.start)) {
            v.error = failure(options_.inputPath, "cannot read");
        } else {
            StreamCipher cipher;
            cipher.setKey(password, v.plan.keyHeader->bytes.data(), ArchiveHeader::kSize);
            v.error = writeVolume(*v.out, v.plan.path, options_.inputPath, *input, v.plan.size, v.plan.info,
                                  v.plan.placeholder, &cipher, blocks[worker].get(), blockSize, v.crc,
                                  [&](uint32_t k) { pool.moved(index, k); });
        }
        v.out.reset();
        return v.error.empty();
    };
    tasks.settle = [&](uint32_t index) {
        fileCrc = crc32.combine(fileCrc, 0, volumes[index]->crc, volumes[index]->plan.size);
        volumes[index].reset();
    };
    tasks.progress = [&](uint64_t moved) {
        if (options_.progress) options_.progress(moved, fileSize);
    };
    switch (pool.run(count, tasks)) {
        case VolumePool::Result::Done:
            return Parallel::Done;
        case VolumePool::Result::NoThreads:
            return Parallel::NotRun;
        case VolumePool::Result::Failed:
            break;
    }
    fail(volumes[pool.failedIndex()]->error);
    return Parallel::Failed;
}

} // namespace zrk
