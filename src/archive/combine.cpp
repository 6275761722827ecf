// The combine: the checks before anything is written, the part file, the pieces one
// volume after another or a volume per worker, the whole file's CRC, and the rename.
#include "archive/split_archive.h"

#include "archive/part_file.h"
#include "archive/stored_name.h"
#include "archive/volume_pool.h"
#include "crypto/crc32.h"
#include "error/tql_exception.h"
#include "stream/paths.h"
#include "stream/room_check.h"
#include "stream/system_error.h"

namespace zrk {

// The combined file can replace only a plain file: a link would be followed to
// somewhere else, and a folder, device or pipe is not the user's old copy.
bool SplitArchive::targetReplaceable() {
    switch (files_.entryKind(targetPath_)) {
        case EntryKind::Missing:
        case EntryKind::File:
            return true;
        case EntryKind::Folder:
            return failFile(ARCERR_CREATE, targetPath_, "is a folder", "");
        case EntryKind::Other:
            break;
    }
    return failFile(ARCERR_CREATE, targetPath_,
                    "is a link, a device or a pipe, not a file; it is not replaced", "");
}

// Each worker reads its volume's blocks into a buffer of its own and writes them at
// their offsets in the part file; the caller's thread opens the volumes (and reports
// unreadable candidates), reports progress and settles the pieces in order.
SplitArchive::Combined SplitArchive::combineInParallel(const ArchiveHeader& archive, const VolumeSet& set,
                                                       Candidates& candidates, FileStream& output,
                                                       uint32_t& fileCrc) {
    const uint32_t count = archive.volumeCount();
    const uint32_t workers = workers_ != 0 ? std::min(workers_, count) : defaultWorkerCount(count);
    if (workers < 2 || !ready_) return Combined::NotRun;

    // Worker 0 and 1 use the archive's two buffers; each other one gets one of its own.
    std::vector<CopyBuffer> owned;
    std::vector<unsigned char*> buffers = {transferBuffer_.get(), spareBuffer_.get()};
    while (buffers.size() < workers) {
        owned.push_back(allocateCopyBuffer(size_t(bufferSize_) + kBufferSlack));
        if (!owned.back()) break;
        buffers.push_back(owned.back().get());
    }
    VolumePool pool(std::min<uint32_t>(workers, uint32_t(buffers.size())));

    std::vector<VolumePiece> pieces(count);
    std::vector<std::optional<ArchiveFailure>> failures(count);
    std::vector<uint64_t> offsets(count), lengths(count);
    std::vector<uint32_t> crcs(count);
    uint64_t offset = 0;
    const uint64_t start = doneBytes_;
    const Crc32 crc32;

    VolumePool::Tasks tasks;
    tasks.prepare = [&](uint32_t index) {
        switch (openPiece(index, archive, set, candidates, pieces[index], failures[index])) {
            case PieceOpen::Opened:
                offsets[index] = offset;
                lengths[index] = pieces[index].length();
                offset += lengths[index];
                return true;
            case PieceOpen::Missing:
                failures[index] =
                    ArchiveFailure{ARCERR_NOT_FOUND, "", VolumeFailure{index, ""}, std::nullopt, ""};
                return false;
            case PieceOpen::Failed:
                break;
        }
        return false;
    };
    tasks.work = [&](uint32_t index, uint32_t worker) {
        VolumePiece& piece = pieces[index];
        auto failed = [&](uint32_t code, const std::string& detail) {
            failures[index] =
                ArchiveFailure{code, detail, VolumeFailure{index, piece.path}, std::nullopt, ""};
            return false;
        };
        PieceReader reader = piece.reader();
        unsigned char* buffer = buffers[worker];
        try {
            for (uint64_t at = offsets[index]; reader.left() != 0;) {
                uint32_t k = 0;
                if (!reader.next(buffer, bufferSize_, k)) return failed(ARCERR_READ, "");
                if (output.writeAt(at, buffer, k) != int32_t(k)) {
                    failures[index] = ArchiveFailure{ARCERR_WRITE, "", std::nullopt, std::nullopt, ""};
                    return false;
                }
                at += k;
                pool.moved(index, k);
            }
        } catch (const TqlZRKAFileReadError&) {
            return failed(ARCERR_READ, "");
        }
        if (!reader.storedCrcMatches()) return failed(ARCERR_CRC, piece.path);
        crcs[index] = reader.plainCrc();
        const bool closed = piece.file->close();
        piece = VolumePiece();
        return closed || failed(ARCERR_READ, "");
    };
    tasks.settle = [&](uint32_t index) { fileCrc = crc32.combine(fileCrc, 0, crcs[index], lengths[index]); };
    tasks.progress = [&](uint64_t moved) {
        doneBytes_ = start + moved;
        reportProgress(doneBytes_, totalBytes_);
    };
    switch (pool.run(count, tasks)) {
        case VolumePool::Result::Done:
            return Combined::Done;
        case VolumePool::Result::NoThreads:
            return Combined::NotRun;
        case VolumePool::Result::Failed:
            break;
    }
    const uint32_t index = pool.failedIndex();
    ArchiveFailure& failure = *failures[index];
    if (failure.code == ARCERR_NOT_FOUND) return missingVolume(index, count), Combined::Failed;
    if (failure.code == ARCERR_WRITE)
        return failSystem(ARCERR_WRITE, "write error", output.lastError()), Combined::Failed;
    fail(std::move(failure));
    return Combined::Failed;
}

int SplitArchive::combine() {
    failure_.reset();
    partPath_.clear();
    reportProgress(0, 1);
    // The target's name comes from the archive: a name that is not one plain file in
    // the folder (or no name, which would make the folder itself the target) stops the
    // combine before anything is created.
    const std::string problem = storedNameProblem(baseName(targetPath_));
    if (!problem.empty()) {
        reportStatus(ARCERR_ABNORMAL, problem);
        return 0;
    }
    if (useKeyFile_ && !deriveKeyFilePassword()) return 0;

    // The combined file grows under the part file's name; however the combine ends
    // short of the rename (a failure, an exception from a callback), the part file goes.
    PartFile part(files_);
    FileStream* output = nullptr;
    try {
        ArchiveHeader archive;
        DateRecord date;
        if (!readArchiveHeader(archive, date, ownPath_)) return 0;

        totalBytes_ = archive.fileSize();
        doneBytes_ = 0;
        const uint32_t count = archive.volumeCount();

        // Candidates that cannot be read are reported once in a combine.
        Candidates candidates;
        candidates.once = true;
        VolumeSet set = listVolumes(archive);
        for (const std::string& unreadable : set.unreadable) candidates.reported.insert(unreadable);
        for (uint32_t i = 0; i < count; ++i)
            if (!set.at(i).present()) return missingVolume(i, count);
        // Pieces that do not make up the stored size cannot be the original, whatever
        // their CRCs say (and an archive may store no CRC of the whole).
        uint64_t pieces = 0;
        for (const auto& [index, volume] : set.found) {
            const uint64_t size = volume.header.volumeDataSize();
            if (size > UINT64_MAX - pieces) return piecesDoNotAddUp(pieces, true);
            pieces += size;
        }
        if (pieces != totalBytes_) return piecesDoNotAddUp(pieces, false);

        // Nothing of the archive itself may be replaced: the program or a volume under
        // the target's name, by any spelling or link, stays as it is.
        const std::string own = archiveFileAt(targetPath_, set);
        if (!own.empty())
            return fail({ARCERR_ABNORMAL, targetPath_, std::nullopt,
                         FileFailure{targetPath_,
                                     "is a file of the archive itself (" + own + "); it is not replaced", ""},
                         ""});
        if (!targetReplaceable()) return 0;
        const std::string folder = parentFolder(targetPath_);
        if (const std::optional<DriveRoom> room = files_.room(folder)) {
            if (const std::optional<RoomShortage> shortage = checkRoom(*room, totalBytes_))
                return failFile(ARCERR_WRITE, targetPath_, "does not fit",
                                systemErrorText(shortage->error) + "; " + shortage->figures);
        }

        if (!part.create(folder)) return failSystem(ARCERR_CREATE, "cannot create the file", part.error());
        partPath_ = part.path();
        output = &part.stream();
        // A program that came from the internet passes its zone mark on, so the system
        // treats the rebuilt file as downloaded too. Written first: writing a stream
        // later would touch the file's time. Where the file system keeps no marks,
        // there is nothing to pass on.
        const std::string mark = files_.zoneMark(ownPath_);
        if (!mark.empty()) files_.setZoneMark(part.path(), mark);

        // The CRC of the whole original, from the pieces' CRCs, against the one the
        // writer stored (0: none stored). An encrypted archive of several volumes is
        // decrypted a volume per worker; the rest (and any archive when no worker
        // starts) one volume after another.
        uint32_t fileCrc = 0;
        const Combined parallel = decrypt_ == 1 && count > 1
                                      ? combineInParallel(archive, set, candidates, *output, fileCrc)
                                      : Combined::NotRun;
        if (parallel == Combined::Failed) return 0;
        const Crc32 crc32;
        for (uint32_t i = 0; parallel == Combined::NotRun && i < count; ++i) {
            VolumePiece piece;
            std::optional<ArchiveFailure> failure;
            switch (openPiece(i, archive, set, candidates, piece, failure)) {
                case PieceOpen::Missing:
                    return missingVolume(i, count);
                case PieceOpen::Failed:
                    return fail(std::move(*failure));
                case PieceOpen::Opened:
                    break;
            }
            uint32_t pieceCrc = 0;
            if (!copyPiece(i, piece, *output, pieceCrc, failure)) return fail(std::move(*failure));
            fileCrc = crc32.combine(fileCrc, 0, pieceCrc, piece.length());
        }
        // A volume exchanged since the sizes were added up.
        if (doneBytes_ != totalBytes_) return piecesDoNotAddUp(doneBytes_, false);
        if (date.fileCrc() != 0 && fileCrc != date.fileCrc())
            return fail({ARCERR_CRC, targetPath_, std::nullopt, std::nullopt,
                         "the volumes do not add up to the original file (its CRC differs; a volume holds "
                         "other data)"});

        if (date.lastWriteTime() != 0) output->setLastWriteTime(date.lastWriteTime());
        if (!output->close()) return failSystem(ARCERR_WRITE, "write error", output->lastError());
        // Looked at again: what is at the target's name may have changed meanwhile.
        if (!targetReplaceable()) return 0;
        if (!files_.replaceFile(part.path(), targetPath_))
            return failSystem(ARCERR_WRITE, "cannot replace the file", files_.lastError());
        part.keep();
        if (date.lastWriteTime() != 0) files_.setAttributes(targetPath_, date.attributes());
        return 1;
    } catch (const TqlZRKAFileReadError&) {
        reportStatus(ARCERR_READ, "");
    } catch (const TqlZRKAFileWriteError&) {
        // Every write of a combine is the target's.
        if (output) return failSystem(ARCERR_WRITE, "write error", output->lastError());
        reportStatus(ARCERR_WRITE, "");
    }
    return 0;
}

} // namespace zrk
