// The room check (see room_check.h).
#include "stream/room_check.h"

#include "stream/system_error.h"

namespace zrk {
namespace {

std::string bytesText(uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text + (value == 1 ? " byte" : " bytes");
}

} // namespace

std::optional<RoomShortage> checkRoom(const DriveRoom& room, uint64_t largestFile, uint64_t totalBytes) {
    const std::string drive = room.fileSystem.empty() ? "this drive" : "this " + room.fileSystem + " drive";
    if (largestFile > room.largestFile)
        return RoomShortage{fileTooLargeError(), "needs a file of " + bytesText(largestFile) +
                                                     "; the largest file on " + drive + " is " +
                                                     bytesText(room.largestFile)};
    if (totalBytes > room.freeBytes)
        return RoomShortage{diskFullError(), "needs " + bytesText(totalBytes) + "; " + drive + " has " +
                                                 bytesText(room.freeBytes) + " free"};
    return std::nullopt;
}

} // namespace zrk
