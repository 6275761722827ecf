// A recovery file: a top-level "ZRKR" container (a tag no reader of volumes takes for
// "ZRKD") holding the table, "RTBL", and the recovery slices, "RDAT": slice i of the
// file is the code's parity over slice i of every volume file, zero-padded to the
// stripe, so "RDAT" is as long as the largest volume file (made even in a set coded on
// 16-bit words, see recovery_table.h).
#pragma once

#include <cstdint>
#include <string>

#include "recovery/recovery_table.h"

namespace zrk {

class FileStream;

namespace tags {
inline constexpr const char* kRecovery = "ZRKR";       // a recovery file: RTBL, RDAT
inline constexpr const char* kRecoveryTable = "RTBL";  // the table that locates damage
inline constexpr const char* kRecoveryData = "RDAT";   // the recovery slices
} // namespace tags

struct RecoveryFile {
    RecoveryTable table;
    uint64_t slicesPosition = 0;  // where slice 0 starts in the file
};

enum class RecoveryRead { Read, NotRecovery, Unusable };

// Reads the recovery file in `file`. NotRecovery: the file does not start with a
// recovery container; Unusable: it does, but `problem` says why it cannot be used.
// Sizes and counts are checked against the file before anything is allocated; the
// slices themselves are checked against the table by whoever reads them.
RecoveryRead readRecoveryFile(FileStream& file, RecoveryFile& recovery, std::string& problem);

} // namespace zrk
