// Reading the archive records: the encryption flag, a volume's header, the archive's
// header and date, and its stored name. Every record size comes from a file and is
// checked before it is used to position, read or allocate. The four readers differ
// only in where the records start and in how each failure to find them is answered;
// one table says which.
#include "archive/split_archive.h"

#include "archive/record_file.h"
#include "archive/stored_name.h"
#include "chunk/chunk_tags.h"
#include "crypto/stream_cipher.h"
#include "error/tql_exception.h"
#include "stream/memory_stream.h"

namespace zrk {

struct LocatePolicy {
    bool atOffset;         // the records start at archiveOffset (the program), else at 0 (a volume)
    bool candidate;        // a volume search's candidate: failures are reported as such
    bool offsetThrows;     // an offset just found that cannot be reached ends the call by exception
    bool missingReported;  // a file without the records is reported as unreadable, else passed over
};

namespace {

constexpr LocatePolicy kEncryptionFlag{true, false, false, true};
constexpr LocatePolicy kVolumeHeader{false, true, false, false};
constexpr LocatePolicy kArchiveHeader{true, false, true, false};
constexpr LocatePolicy kArchiveInfo{true, false, true, true};

bool readExactly(Stream& stream, void* buffer, uint32_t count) {
    return stream.read(buffer, count) == int32_t(count);
}

// The 96 header bytes at the front of "INFO"; a shorter record holds no header.
bool readHeaderBytes(Stream& file, const ChunkStream& info, ArchiveHeader& header) {
    if (info.dataSize() < ArchiveHeader::kSize) return false;
    return file.seek(info.dataPosition()) && readExactly(file, header.bytes.data(), ArchiveHeader::kSize);
}

} // namespace

bool SplitArchive::locateInfo(const LocatePolicy& policy, const std::string& path, RecordFile& record,
                              Candidates* candidates) {
    auto report = [&](uint32_t code) {
        if (policy.candidate) {
            reportCandidate(code, path, candidates);
        } else {
            reportStatus(code, path);
        }
        return false;
    };
    if (policy.atOffset && ownFile_ && path == ownPath_) {
        record.file = ownFile_.get();
    } else {
        record.owned = files_.open(path, ReadExisting);
        record.file = record.owned.get();
    }
    if (!record.file) return report(ARCERR_OPEN);
    FileStream& file = *record.file;
    const uint64_t size = file.size();
    if (policy.atOffset) {
        const uint64_t here = file.seek(archiveOffset_) ? file.tell() : Stream::kNoPosition;
        if (here == Stream::kNoPosition) {
            if (policy.offsetThrows) throw TqlZRKAFileReadError();
            return report(ARCERR_READ);
        }
        record.root.attach(file, here, here < size ? size - here : 0);
    } else {
        record.root.attach(file, 0, size);
    }
    record.container = record.root.child(tags::kArchive);
    record.info = record.container ? record.container->child(tags::kInfo) : nullptr;
    if (record.info) return true;
    return policy.missingReported ? report(ARCERR_READ) : false;
}

int SplitArchive::isEncrypted(uint32_t& result) {
    RecordFile record;
    if (!locateInfo(kEncryptionFlag, targetPath_, record)) return 0;
    ArchiveHeader header;
    if (!readHeaderBytes(*record.file, *record.info, header)) {
        reportStatus(ARCERR_READ, targetPath_);
        return 0;
    }
    result = header.flags() & ArchiveHeader::kEncrypted;
    return 1;
}

int SplitArchive::readVolumeHeader(ArchiveHeader& header, const std::string& path) {
    RecordFile record;
    return readCandidateHeader(header, path, nullptr, record) ? 1 : 0;
}

bool SplitArchive::readCandidateHeader(ArchiveHeader& header, const std::string& path, Candidates* candidates,
                                       RecordFile& record) {
    if (!locateInfo(kVolumeHeader, path, record, candidates)) return false;
    if (!readHeaderBytes(*record.file, *record.info, header)) {
        reportCandidate(ARCERR_READ, path, candidates);
        return false;
    }
    return unlockHeader(header) == Unlock::Ok;
}

int SplitArchive::readArchiveHeader(ArchiveHeader& header, DateRecord& dateRecord, const std::string& path) {
    RecordFile record;
    if (!locateInfo(kArchiveHeader, path, record)) return 0;
    FileStream& file = *record.file;
    if (!readHeaderBytes(file, *record.info, header)) {
        reportStatus(ARCERR_READ, path);
        return 0;
    }
    // Without a date record the output keeps the time and attributes it gets.
    const ChunkStream* date = record.container->child(tags::kDate);
    if (date && (!file.seek(date->dataPosition()) ||
                 !readExactly(file, dateRecord.bytes.data(), DateRecord::kSize))) {
        reportStatus(ARCERR_READ, path);
        return 0;
    }
    if (unlockHeader(header) != Unlock::Ok) return 0;
    if ((header.flags() & ArchiveHeader::kEncrypted) && date) {
        StreamCipher recordKey;
        recordKey.setKey(password_, header.bytes.data(), ArchiveHeader::kSize);
        recordKey.decrypt(dateRecord.bytes.data(), DateRecord::kSize);
    }
    return 1;
}

std::string SplitArchive::readArchiveInfo(const std::string& path) {
    if (useKeyFile_ && !deriveKeyFilePassword()) return {};
    RecordFile record;
    if (!locateInfo(kArchiveInfo, path, record)) return {};
    // The header and the name's length must be there; a giant record is damage.
    const uint64_t size = record.info->dataSize();
    if (size < ArchiveHeader::kSize + 4 || size > kMaxInfoSize) {
        reportStatus(ARCERR_READ, path);
        return {};
    }
    std::vector<unsigned char> bytes(size_t(size), 0);
    if (!record.file->seek(record.info->dataPosition()) ||
        !readExactly(*record.file, bytes.data(), uint32_t(size))) {
        reportStatus(ARCERR_READ, path);
        return {};
    }

    ArchiveHeader header;
    std::copy(bytes.begin(), bytes.begin() + ArchiveHeader::kSize, header.bytes.begin());
    if (header.flags() == ArchiveHeader::kEncrypted && decrypt_ == 0) {
        reportStatus(ARCNOTE_ENCRYPTED, path);
        return {};
    }
    decrypt_ = header.flags() & ArchiveHeader::kEncrypted;
    if (unlockHeader(header) != Unlock::Ok) {
        reportStatus(ARCERR_KEY, path);
        return {};
    }
    unsigned char* rest = bytes.data() + ArchiveHeader::kSize;
    const uint32_t restSize = uint32_t(size - ArchiveHeader::kSize);
    if (header.flags() & ArchiveHeader::kEncrypted) {
        StreamCipher recordKey;
        recordKey.setKey(password_, header.bytes.data(), ArchiveHeader::kSize);
        recordKey.decrypt(rest, int32_t(restSize));
    }
    MemoryStream names;
    names.attachBuffer(rest, int32_t(restSize));
    std::string name = names.readString();
    names.detachBuffer();
    // The name becomes a path in the user's folder: it must stay a bare, ordinary name.
    // The detail says which rule it broke (the wizard's box shows the text alone).
    const std::string problem = storedNameProblem(name);
    if (!problem.empty()) {
        reportStatus(ARCERR_ABNORMAL, problem);
        return {};
    }
    return name;
}

} // namespace zrk
