// The room check (see room_check.h).
#include "stream/room_check.h"

#include "stream/system_error.h"
#include "text/text_format.h"

namespace zrk {
namespace {

std::string bytesText(uint64_t value) { return groupedNumber(value) + (value == 1 ? " byte" : " bytes"); }

} // namespace

// The file-size limit is checked before free space, so a 4,831,838,208-byte file on a FAT32 drive
// (limit 4,294,967,295) is reported as too large even if free space also runs short.
std::optional<RoomShortage> checkRoom(const DriveRoom& room, uint64_t largestFile, uint64_t totalBytes) {
    // An empty file-system name gives "this drive".
    const std::string drive = room.fileSystem.empty() ? "this drive" : "this " + room.fileSystem + " drive";
    if (largestFile > room.largestFile)
        return RoomShortage{fileTooLargeError(), "needs a file of " + bytesText(largestFile) +
                                                     "; the largest file on " + drive + " is " +
                                                     bytesText(room.largestFile)};
    // Exactly filling the free space still fits; only more than freeBytes is a shortage.
    if (totalBytes > room.freeBytes)
        return RoomShortage{diskFullError(), "needs " + bytesText(totalBytes) + "; " + drive + " has " +
                                                 bytesText(room.freeBytes) + " free"};
    return std::nullopt;
}

} // namespace zrk
