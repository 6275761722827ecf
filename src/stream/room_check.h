// Whether a file of a given size fits on a drive, decided before anything is written,
// from what the drive reports (FileSystem::room).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zrk {

struct DriveRoom {
    uint64_t freeBytes = 0;    // what this user may still write
    uint64_t largestFile = 0;  // the largest file the file system can hold
    std::string fileSystem;    // its name as the system gives it ("FAT32", "ext4"), maybe empty
};

// Why `bytes` do not fit: the system's code for it (disk full or file too large) and
// the figures in words, such as "needs 4,831,838,208 bytes; the largest file on this
// FAT32 drive is 4,294,967,295 bytes".
struct RoomShortage {
    uint32_t error = 0;
    std::string figures;
};

// For several files, `largestFile` is the largest of them and `totalBytes` their sum.
std::optional<RoomShortage> checkRoom(const DriveRoom& room, uint64_t largestFile, uint64_t totalBytes);
inline std::optional<RoomShortage> checkRoom(const DriveRoom& room, uint64_t bytes) {
    return checkRoom(room, bytes, bytes);
}

} // namespace zrk
