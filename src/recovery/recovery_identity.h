// What identifies an archive and its volume files without the key: the digest of a
// file's stored "INFO" record, the bytes as they are on the disk (encrypted in an
// encrypted archive). The program's record carries the archive's random identity, so
// its digest names the archive; each volume's record carries its index, so its digest
// names the volume.
#pragma once

#include <cstddef>
#include <optional>

#include "recovery/recovery_table.h"

namespace zrk {

class FileStream;

// The digest of a record's stored bytes.
RecordDigest recordDigest(const unsigned char* bytes, size_t size);

// The digest of the "INFO" record of the program whose payload is in `file`, found as
// the combine finds it; none when there is no readable record.
std::optional<RecordDigest> programInfoDigest(FileStream& file);
// The same for a volume file, whose records start at its first byte.
std::optional<RecordDigest> volumeInfoDigest(FileStream& file);

} // namespace zrk
