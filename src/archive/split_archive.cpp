// SplitArchive's settings, key and reports. The record readers, the piece copy, the
// volume search and the combine live in files of their own (archive_record_readers,
// piece_copy, volume_search, combine).
#include "archive/split_archive.h"

#include "archive/key_file_hash.h"
#include "chunk/chunk_tags.h"
#include "chunk/locate_chunk.h"
#include "crypto/stream_cipher.h"
#include "platform/scope_exit.h"
#include "stream/paths.h"
#include "stream/system_error.h"
#include "text/text_format.h"

namespace zrk {
namespace {

// One Stream transfer carries a signed 32-bit count.
constexpr uint32_t kMaxBufferSize = 0x7FFFFFFF - SplitArchive::kBufferSlack;

} // namespace

SplitArchive::SplitArchive(FileSystem& files) : files_(files) { initialize(); }

// Releases both copy buffers, then passes the password to wipeString before the member is
// destroyed.
SplitArchive::~SplitArchive() {
    finalize();
    wipeString(password_);
}

// Returns 1 when no progress callback is set; otherwise whatever the callback returns.
int32_t SplitArchive::reportProgress(uint64_t done, uint64_t total) {
    return progressCallback_ ? progressCallback_(done, total, *this) : 1;
}

int32_t SplitArchive::reportStatus(uint32_t code, const std::string& detail) {
    // A report made directly keeps a bare record; one made through fail() has left its
    // fuller record already.
    if (!failure_ || failure_->code != code || failure_->detail != detail) {
        // emplace replaces any earlier record whole, dropping its volume, file and explanation
        // parts.
        failure_.emplace();
        failure_->code = code;
        failure_->detail = detail;
    }
    // Returns 0 when no status callback is set.
    return statusCallback_ ? statusCallback_(code, detail, *this) : 0;
}

// Code and detail are copied before the move, since `failure` is moved from.
int SplitArchive::fail(ArchiveFailure failure) {
    const uint32_t code = failure.code;
    const std::string detail = failure.detail;
    // The full record is stored first, so reportStatus finds the same code and detail and keeps it
    // instead of replacing it with a bare one.
    failure_ = std::move(failure);
    reportStatus(code, detail);
    return 0;
}

int SplitArchive::failVolume(uint32_t code, const std::string& detail, uint32_t index,
                             const std::string& path) {
    return fail({code, detail, VolumeFailure{index, path}, std::nullopt, ""});
}

int SplitArchive::missingVolume(uint32_t index, uint32_t count) {
    // Where the volumes were looked for, not where the file was to go.
    const std::string folder = parentFolder(ownPath_);
    // The index is shown counting from 1: index 2 of count 5 gives "<folder> 3/5"; the path is
    // empty because the volume was not found.
    return failVolume(ARCERR_NOT_FOUND, formatText("%s %d/%d", folder.c_str(), int(index + 1), int(count)),
                      index, "");
}

int SplitArchive::failFile(uint32_t code, const std::string& path, const std::string& what,
                           const std::string& reason) {
    // The detail is the path and the reason, or `what` when there is no reason, e.g. "out.bin:
    // write error".
    return fail({code, path + ": " + (reason.empty() ? what : reason), std::nullopt,
                 FileFailure{path, what, reason}, ""});
}

int SplitArchive::failSystem(uint32_t code, const std::string& what, uint32_t error) {
    // An error of 0 gives an empty reason, so the detail falls back to `what`.
    return failFile(code, targetPath_, what, error == 0 ? std::string() : systemErrorText(error));
}

int SplitArchive::piecesDoNotAddUp(uint64_t pieces, bool overflow) {
    const std::string words = formatText(
        "the volumes do not add up to the original file: %s%llu bytes for %llu", overflow ? "more than " : "",
        static_cast<unsigned long long>(pieces), static_cast<unsigned long long>(totalBytes_));
    // The same words serve as both the detail and the explanation.
    return fail({ARCERR_CRC, words, std::nullopt, std::nullopt, words});
}

void SplitArchive::setPassword(const std::string& text) {
    // The old password is wiped before the new text overwrites it.
    wipeString(password_);
    password_ = text;
}

void SplitArchive::setOwnPath(const std::string& path) {
    // The open file is dropped only when the path changes, so ownFile() is null for any other
    // path, and setting the same path again keeps it open.
    if (path != ownPath_) ownFile_.reset();
    ownPath_ = path;
}

void SplitArchive::setBufferSize(uint32_t size) {
    // A size of 0 becomes 1, and any size above kMaxBufferSize is clamped to it, so the size plus
    // kBufferSlack still fits a signed 32-bit count.
    bufferSize_ = size == 0 ? 1 : (size > kMaxBufferSize ? kMaxBufferSize : size);
}

int SplitArchive::initialize() {
    // Frees any earlier buffers, so calling initialize() again does not keep two sets.
    finalize();
    const size_t size = size_t(bufferSize_) + kBufferSlack;
    transferBuffer_ = allocateCopyBuffer(size);
    spareBuffer_ = allocateCopyBuffer(size);
    // If either allocation fails, both are released and ready_ stays 0.
    if (!transferBuffer_ || !spareBuffer_) {
        finalize();
        return 0;
    }
    ready_ = 1;
    return 1;
}

void SplitArchive::finalize() {
    transferBuffer_.reset();
    spareBuffer_.reset();
    ready_ = 0;
}

void SplitArchive::setKey(const Key& key) {
    // Only the field matching the key's kind is set; the other (password or key file path) is
    // cleared.
    decrypt_ = key.given() ? 1 : 0;
    useKeyFile_ = key.kind() == Key::Kind::KeyFile ? 1 : 0;
    setPassword(key.kind() == Key::Kind::Password ? key.value() : std::string());
    keyFilePath_ = key.kind() == Key::Kind::KeyFile ? key.value() : std::string();
}

SplitArchive::OpenResult SplitArchive::open(const std::string& path, const Key& key) {
    std::unique_ptr<FileStream> file = files_.open(path, ReadExisting);
    if (!file) return OpenResult::CannotOpen;
    const uint64_t size = file->size();
    // At most kLocateWindow bytes are read; a shorter file is read whole, and an empty file skips
    // the read.
    std::vector<unsigned char> head(size_t(size < kLocateWindow ? size : kLocateWindow));
    // A short read counts as CannotOpen.
    if (!head.empty() && file->read(head.data(), uint32_t(head.size())) != int32_t(head.size()))
        return OpenResult::CannotOpen;
    const uint64_t offset = locateChunkIn(head.data(), head.size(), tags::kArchive);
    if (offset == kChunkNotFound) return OpenResult::NotAnArchive;
    setArchiveOffset(offset);
    // setOwnPath must come before the move, because it resets ownFile_ when the path changes; in
    // the other order the file just opened would be closed.
    setOwnPath(path);
    ownFile_ = std::move(file);
    setTargetPath(path);
    setKey(key);
    return OpenResult::Opened;
}

int SplitArchive::deriveKeyFilePassword() {
    std::string password;
    // The local copy is wiped on every return path, including the failures.
    ScopeExit wipe([&] { wipeString(password); });
    uint32_t error = 0;
    switch (hashKeyFile(files_, keyFilePath_, password, error)) {
    case KeyFileHash::Hashed:
        break;
    case KeyFileHash::CannotOpen:
        reportStatus(ARCERR_OPEN, keyFilePath_);
        return 0;
    case KeyFileHash::CannotRead:
        reportStatus(ARCERR_READ, keyFilePath_);
        return 0;
    }
    // Reached only when hashing succeeded.
    setPassword(password);
    return 1;
}

SplitArchive::Unlock SplitArchive::unlockHeader(ArchiveHeader& header) const {
    // Exactly 1: other flag values go on to the key check (and fail it without a key).
    if (header.flags() == ArchiveHeader::kEncrypted && decrypt_ == 0) return Unlock::NoKey;
    if (header.flags() & ArchiveHeader::kEncrypted) {
        StreamCipher cipher;
        cipher.setPassword(0, password_);
        // The first 4 bytes stay as they are and the rest is decrypted in place, so the header is
        // changed even when the result is WrongKey.
        cipher.decrypt(header.bytes.data() + 4, ArchiveHeader::kSize - 4);
        if (header.checkWord() != 0) return Unlock::WrongKey;
    }
    return Unlock::Ok;
}

void SplitArchive::reportCandidate(uint32_t code, const std::string& path, Candidates* candidates) {
    if (candidates) {
        // Every call collects the path as unreadable, repeats included; only the report is skipped
        // for a path already reported when `once` is set.
        if (candidates->unreadable) candidates->unreadable->push_back(path);
        if (candidates->once && !candidates->reported.insert(path).second) return;
    }
    reportStatus(code, path);
}

} // namespace zrk
