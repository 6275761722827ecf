// SplitArchive: reads the archive records of the executable and its volumes,
// checks the key, and rebuilds the original file from the volumes (combine).
//
// Every caller uses the same few steps: open(path, key) finds the archive in an
// executable or a volume; readArchiveInfo() gives the stored name and
// readArchiveHeader() the header and date; listVolumes() finds the volumes beside it
// by content; readPiece() reads one volume's piece, CRC-checked and decrypted, into a
// stream; combine() rebuilds the original file. Failures are 1/0 results with a
// status code reported once through the status callback and kept in failure(). All
// file access goes through the FileSystem the archive was made with; the file opened
// by open() stays open for the records read from it later.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archive/archive_key.h"
#include "archive/archive_records.h"
#include "archive/archive_status.h"
#include "archive/piece_reader.h"
#include "stream/copy_buffer.h"
#include "stream/file_system.h"

namespace zrk {

class Stream;
class StreamCipher;
// How the record readers find their records (archive_record_readers.cpp).
struct LocatePolicy;
struct RecordFile;

// The volumes found beside an archive, by index. The count comes from the archive's
// header, so only the volumes found are held: a damaged count costs nothing.
struct VolumeSet {
    struct Volume {
        std::string path;  // empty: missing
        ArchiveHeader header;
        bool present() const { return !path.empty(); }
    };
    uint32_t count = 0;                     // the archive's volume count
    std::vector<std::string> candidates;    // every "*.zrd" file of the folder, in listing order
    std::map<uint32_t, Volume> found;       // the volumes present, by index below count
    std::vector<std::string> unreadable;    // candidates that could not be opened or read

    // The volume of `index`; one without a path when it is missing.
    const Volume& at(uint32_t index) const {
        static const Volume missing;
        const auto it = found.find(index);
        return it == found.end() ? missing : it->second;
    }
};

// The volume a failed combine or piece read was at: its index and file (empty when
// the volume was missing).
struct VolumeFailure {
    uint32_t index = 0;
    std::string path;
};

// A combine that failed at its target: the file, what went wrong in English words
// ("write error") and the system's reason in its own words (empty when the system
// gave none). The status detail is the file and the reason (or the words).
struct FileFailure {
    std::string path;
    std::string what;
    std::string reason;
};

// The last failure an operation reported: the status code and detail the status
// callback was given, and what the code alone does not say. Callers read this record
// instead of piecing a failure together from the reports.
struct ArchiveFailure {
    uint32_t code = 0;
    std::string detail;
    std::optional<VolumeFailure> volume;  // the volume at fault
    std::optional<FileFailure> file;      // the file at fault, with the system's reason
    std::string explanation;              // in English words, where the code says too little
};

class SplitArchive {
public:
    using ProgressCallback = std::function<int32_t(uint64_t done, uint64_t total, SplitArchive& archive)>;
    using StatusCallback = std::function<int32_t(uint32_t code, const std::string& detail, SplitArchive& archive)>;

    static constexpr uint32_t kDefaultBufferSize = 0x400000;
    static constexpr uint32_t kBufferSlack = 1056;
    // "INFO" holds a header and a name; anything larger is damage, not a name.
    static constexpr uint64_t kMaxInfoSize = 1u << 20;

    enum class OpenResult { Opened, CannotOpen, NotAnArchive };

    explicit SplitArchive(FileSystem& files = systemFileSystem());
    virtual ~SplitArchive();
    SplitArchive(const SplitArchive&) = delete;
    SplitArchive& operator=(const SplitArchive&) = delete;

    virtual int32_t reportProgress(uint64_t done, uint64_t total);
    virtual int32_t reportStatus(uint32_t code, const std::string& detail);
    virtual int deriveKeyFilePassword();
    virtual int readVolumeHeader(ArchiveHeader& header, const std::string& path);
    virtual int readArchiveHeader(ArchiveHeader& header, DateRecord& dateRecord, const std::string& path);
    virtual void copyData(Stream& output, Stream& input, uint64_t length);
    virtual void copyDecrypt(Stream& output, Stream& input, uint64_t length, StreamCipher* cipher);

    virtual int initialize();
    virtual void finalize();
    virtual void setProgressCallback(ProgressCallback f) { progressCallback_ = std::move(f); }
    virtual void setStatusCallback(StatusCallback f) { statusCallback_ = std::move(f); }
    virtual void setTargetPath(const std::string& path) { targetPath_ = path; }
    virtual void setDecrypt(uint32_t flag) { decrypt_ = flag; }
    virtual void setPassword(const std::string& text);
    virtual void setUseKeyFile(uint32_t flag) { useKeyFile_ = flag; }
    virtual void setKeyFilePath(const std::string& path) { keyFilePath_ = path; }
    virtual void setArchiveOffset(uint64_t offset) { archiveOffset_ = offset; }
    virtual int isEncrypted(uint32_t& result);
    virtual int combine();
    virtual std::string readArchiveInfo(const std::string& path);
    virtual void setOwnPath(const std::string& path);

    // Takes effect at the next initialize(); kept to what one transfer can move.
    void setBufferSize(uint32_t size);
    // Files that stand in for volumes (volumes rebuilt from recovery files elsewhere):
    // candidates before the folder's own, so that each serves its index first.
    void setStandInVolumes(std::vector<std::string> paths) { standIns_ = std::move(paths); }
    // The threads that decrypt an encrypted archive of several volumes, a volume each;
    // 0 (the default): defaultWorkerCount(). With 1, one volume after another.
    void setWorkerCount(uint32_t workers) { workers_ = workers; }

    // Finds the archive description in the executable or volume at `path` (within its
    // first mebibyte) and takes `key`; reports nothing. The path becomes ownPath and
    // targetPath until they are set otherwise, and the file stays open for them.
    OpenResult open(const std::string& path, const Key& key);
    // The file open() opened, while it is ownPath; null otherwise.
    FileStream* ownFile() { return ownFile_.get(); }
    // Sets decrypt, password, useKeyFile and keyFilePath from one value.
    void setKey(const Key& key);
    // The volumes of `archive` in the folder of ownPath, each found by content: the
    // first candidate in listing order with the archive's identity and the index.
    VolumeSet listVolumes(const ArchiveHeader& archive);
    // Appends the piece of the volume with index `index` to `output`: the CRC of the
    // stored bytes is checked against the record's when the piece is the whole record,
    // and the bytes are decrypted when the volume is encrypted. Progress goes on from
    // doneBytes(). 1 on success; otherwise the failure has been reported.
    int readPiece(uint32_t index, const VolumeSet::Volume& volume, Stream& output);
    // The last failure reported, or none since the last combine or piece read began.
    const std::optional<ArchiveFailure>& failure() const { return failure_; }
    // The part file of the last combine that made one; it is gone unless the combine
    // could not remove it.
    const std::string& partPath() const { return partPath_; }
    // The program or the volume of `set` that `target` names, by any name or link
    // (compared as files, not as names); empty when it is none of them.
    std::string archiveFileAt(const std::string& target, const VolumeSet& set);
    uint64_t archiveOffset() const { return archiveOffset_; }

    uint32_t ready() const { return ready_; }
    uint32_t decrypt() const { return decrypt_; }
    uint32_t bufferSize() const { return bufferSize_; }
    uint64_t doneBytes() const { return doneBytes_; }
    uint64_t totalBytes() const { return totalBytes_; }

private:
    enum class Unlock { Ok, NoKey, WrongKey };
    // What one combine's searches have met: candidates that could not be opened or
    // read are reported once.
    struct Candidates {
        std::vector<std::string>* unreadable = nullptr;  // where listVolumes collects them
        std::set<std::string> reported;
        bool once = false;  // report each only once (a combine)
    };
    enum class PieceOpen { Opened, Missing, Failed };
    enum class Combined { Done, Failed, NotRun };

    // The file at `path` with its "ZRKD" and "INFO" found, as `policy` says; false when
    // they are not there (reported as the policy says).
    bool locateInfo(const LocatePolicy& policy, const std::string& path, RecordFile& record,
                    Candidates* candidates = nullptr);
    // A volume search's candidate: its header, unlocked, with the file left open in
    // `record`. False when it is no volume of any archive the key opens.
    bool readCandidateHeader(ArchiveHeader& header, const std::string& path, Candidates* candidates,
                             RecordFile& record);
    Unlock unlockHeader(ArchiveHeader& header) const;
    void reportCandidate(uint32_t code, const std::string& path, Candidates* candidates);
    // Reports `failure` through the status callback and keeps it; returns 0.
    int fail(ArchiveFailure failure);
    int failVolume(uint32_t code, const std::string& detail, uint32_t index, const std::string& path);
    int missingVolume(uint32_t index, uint32_t count);
    int failFile(uint32_t code, const std::string& path, const std::string& what, const std::string& reason);
    // A failure at the target, with the system's text for `error` (none for 0).
    int failSystem(uint32_t code, const std::string& what, uint32_t error);
    int piecesDoNotAddUp(uint64_t pieces, bool overflow);

    // Moves the blocks `reader` gives to `output`, reading ahead on a second thread
    // when there is more than one block; progress goes on from doneBytes().
    void copyBlocks(Stream& output, PieceReader& reader);
    bool copyOverlapped(Stream& output, PieceReader& reader);

    // Volume `index` of `archive` opened for its piece, in one open: the file listed for
    // it when it is still that volume, else the first candidate that is now. Missing
    // reports nothing; Failed leaves its failure in `failure` and reports nothing.
    PieceOpen openPiece(uint32_t index, const ArchiveHeader& archive, const VolumeSet& set,
                        Candidates& candidates, VolumePiece& piece, std::optional<ArchiveFailure>& failure);
    enum class PieceAt { Opened, NotIt, Failed };
    PieceAt openPieceAt(const std::string& path, uint32_t index, const ArchiveHeader& archive,
                        Candidates* candidates, VolumePiece& piece, std::optional<ArchiveFailure>& failure);
    // A piece moved to `output` one block after another: a failure of the volume in
    // `failure`; a failed write raises TqlZRKAFileWriteError.
    bool copyPiece(uint32_t index, VolumePiece& piece, Stream& output, uint32_t& plainCrc,
                   std::optional<ArchiveFailure>& failure);
    // The pieces of an encrypted archive of several volumes, one volume per worker
    // thread, each writing its blocks at their offsets. Done: every piece moved and
    // `fileCrc` is the CRC of them all; Failed: reported as the one-volume-after-another
    // copy would have reported it; NotRun: no worker started, nothing was done.
    Combined combineInParallel(const ArchiveHeader& archive, const VolumeSet& set, Candidates& candidates,
                               FileStream& output, uint32_t& fileCrc);
    bool targetReplaceable();

    FileSystem& files_;
    uint32_t ready_ = 0;
    uint32_t decrypt_ = 0;
    std::string password_;
    uint32_t useKeyFile_ = 0;
    uint64_t archiveOffset_ = 0;
    std::string targetPath_;
    std::string keyFilePath_;
    std::string ownPath_;
    std::unique_ptr<FileStream> ownFile_;  // open() keeps it for the records read later
    uint32_t bufferSize_ = kDefaultBufferSize;
    uint32_t workers_ = 0;
    std::vector<std::string> standIns_;
    CopyBuffer transferBuffer_;
    CopyBuffer spareBuffer_;
    ProgressCallback progressCallback_;
    StatusCallback statusCallback_;
    uint64_t totalBytes_ = 0;
    uint64_t doneBytes_ = 0;
    std::optional<ArchiveFailure> failure_;
    std::string partPath_;
};

} // namespace zrk
