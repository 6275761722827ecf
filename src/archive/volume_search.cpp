// Finding the volumes of an archive by content: the listing of every candidate beside
// the program, and the one open of a volume for its piece, which checks that the file
// listed is still that volume and searches again when it is not.
#include "archive/split_archive.h"

#include "archive/record_file.h"
#include "chunk/chunk_tags.h"
#include "crypto/stream_cipher.h"
#include "stream/paths.h"

namespace zrk {

VolumeSet SplitArchive::listVolumes(const ArchiveHeader& archive) {
    VolumeSet set;
    const std::string folder = parentFolder(ownPath_);
    std::vector<FileEntry> entries;
    files_.listFiles(folder, "*.zrd", entries);
    set.candidates = standIns_;
    for (const FileEntry& entry : entries) set.candidates.push_back(joinPath(folder, entry.name));

    // Every candidate's header once; per index the first match wins.
    set.count = archive.volumeCount();
    Candidates candidates;
    candidates.unreadable = &set.unreadable;
    for (const std::string& candidate : set.candidates) {
        ArchiveHeader volume;
        RecordFile record;
        if (!readCandidateHeader(volume, candidate, &candidates, record) || !volume.sameArchive(archive))
            continue;
        const uint32_t index = volume.volumeIndex();
        if (index < set.count) set.found.emplace(index, VolumeSet::Volume{candidate, volume});
    }
    return set;
}

SplitArchive::PieceAt SplitArchive::openPieceAt(const std::string& path, uint32_t index,
                                                const ArchiveHeader& archive, Candidates* candidates,
                                                VolumePiece& piece, std::optional<ArchiveFailure>& failure) {
    RecordFile record;
    ArchiveHeader header;
    if (!readCandidateHeader(header, path, candidates, record) || !header.sameArchive(archive) ||
        header.volumeIndex() != index)
        return PieceAt::NotIt;
    auto failed = [&](uint32_t code, const std::string& detail) {
        failure = ArchiveFailure{code, detail, VolumeFailure{index, path}, std::nullopt, ""};
        return PieceAt::Failed;
    };
    const ChunkStream* data = record.container->child(tags::kData);
    if (!data) return failed(ARCERR_READ, "");
    if (!record.file->seek(data->dataPosition())) return failed(ARCERR_OPEN, path);
    piece.path = path;
    piece.header = header;
    piece.file = std::move(record.owned);
    piece.cipher.reset();
    if (header.flags() & ArchiveHeader::kEncrypted) {
        piece.cipher = std::make_unique<StreamCipher>();
        piece.cipher->setKey(password_, header.bytes.data(), ArchiveHeader::kSize);
    }
    // The record's CRC covers exactly its data; it vouches for the piece only when the
    // piece is the whole record.
    piece.dataCrc.reset();
    if (piece.length() == data->dataSize()) piece.dataCrc = data->dataCrc();
    return PieceAt::Opened;
}

SplitArchive::PieceOpen SplitArchive::openPiece(uint32_t index, const ArchiveHeader& archive,
                                                const VolumeSet& set, Candidates& candidates,
                                                VolumePiece& piece, std::optional<ArchiveFailure>& failure) {
    // The file listed for it, if it still is that volume; else the first candidate that
    // is now (the volumes may have been exchanged since they were listed).
    const std::string& listed = set.at(index).path;
    std::vector<const std::string*> order;
    if (!listed.empty()) order.push_back(&listed);
    for (const std::string& candidate : set.candidates)
        if (candidate != listed) order.push_back(&candidate);
    for (const std::string* path : order) {
        switch (openPieceAt(*path, index, archive, &candidates, piece, failure)) {
            case PieceAt::Opened:
                return PieceOpen::Opened;
            case PieceAt::Failed:
                return PieceOpen::Failed;
            case PieceAt::NotIt:
                break;
        }
    }
    return PieceOpen::Missing;
}

std::string SplitArchive::archiveFileAt(const std::string& target, const VolumeSet& set) {
    const std::optional<FileIdentity> id = files_.identity(target);
    if (!id) return {};
    if (files_.identity(ownPath_) == id) return ownPath_;
    for (const auto& [index, volume] : set.found)
        if (files_.identity(volume.path) == id) return volume.path;
    return {};
}

} // namespace zrk
