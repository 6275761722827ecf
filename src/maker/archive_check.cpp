// The check reads every piece through SplitArchive, as the combine does, into a sink
// that keeps only the running CRC.
#include "maker/archive_check.h"

#include "archive/split_archive.h"
#include "crc_sink.h"
#include "text/text_format.h"
#include "tool_support.h"

namespace zrk::maker {

std::string checkArchive(const std::string& executable, const Key& key,
                         const std::function<void(uint64_t done, uint64_t total)>& progress) {
    SplitArchive archive;
    // ready() is tested before open. Any failure, including an open result other than Opened,
    // becomes the single line from failureReason.
    if (!archive.ready() || archive.open(executable, key) != SplitArchive::OpenResult::Opened)
        return tool::failureReason(archive, executable);
    ArchiveHeader header;
    DateRecord date;
    if (archive.readArchiveInfo(executable).empty() || !archive.readArchiveHeader(header, date, executable))
        return tool::failureReason(archive, executable);
    const VolumeSet volumes = archive.listVolumes(header);
    const uint64_t total = header.fileSize();
    // progress always gets the running count against the original file's size, not SplitArchive's
    // second argument. The callback always returns 1, so a stop can come only from progress
    // throwing.
    archive.setProgressCallback([&](uint64_t done, uint64_t, SplitArchive&) {
        progress(done, total);
        return int32_t(1);
    });
    tool::CrcSink sink;
    uint64_t stored = 0;
    // All volumes are read in order into one sink, so its CRC runs over the pieces joined end to
    // end.
    for (uint32_t i = 0; i < volumes.count; ++i) {
        const VolumeSet::Volume& volume = volumes.at(i);
        if (!volume.present())
            return formatText("volume %u of %u is missing", unsigned(i + 1), unsigned(volumes.count));
        // Any result other than 1 from readPiece ends the check with the reason for that volume's
        // path.
        if (archive.readPiece(i, volume, sink) != 1) return tool::failureReason(archive, volume.path);
        // Adds up the data sizes the volume headers declare; the sum is compared with the file
        // size below.
        stored += volume.header.volumeDataSize();
    }
    // A stored CRC of 0: none was stored.
    if (stored != total || (date.fileCrc() != 0 && sink.crc() != date.fileCrc()))
        return "the volumes do not add up to the original file";
    return "";
}

} // namespace zrk::maker
