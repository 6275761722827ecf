// Reading a recovery file's container and table (see recovery_file.h).
#include "recovery/recovery_file.h"

#include <cstring>

#include "chunk/chunk_header.h"
#include "chunk/chunk_stream.h"
#include "crypto/crc32.h"
#include "stream/file_stream.h"

namespace zrk {

RecoveryRead readRecoveryFile(FileStream& file, RecoveryFile& recovery, std::string& problem) {
    const uint64_t size = file.size();
    unsigned char first[ChunkHeader::kSize];
    if (size < ChunkHeader::kSize || !file.seek(0) ||
        file.read(first, ChunkHeader::kSize) != int32_t(ChunkHeader::kSize))
        return RecoveryRead::NotRecovery;
    const ChunkHeader header = ChunkHeader::fromBytes(first);
    if (!header.isValid() || header.tag() != tags::kRecovery) return RecoveryRead::NotRecovery;

    auto unusable = [&](const char* what) {
        problem = what;
        return RecoveryRead::Unusable;
    };
    ChunkStream root;
    root.attach(file, 0, size);
    ChunkStream* container = root.child(tags::kRecovery);
    ChunkStream* table = container ? container->child(tags::kRecoveryTable) : nullptr;
    ChunkStream* data = container ? container->child(tags::kRecoveryData) : nullptr;
    if (!table || !data) return unusable("its records are damaged");
    // Before the table is read: its size must be one a table can have, and the bytes
    // must be in the file.
    if (table->dataSize() > RecoveryTable::kMaxStoredSize || table->dataPosition() > size ||
        table->dataSize() > size - table->dataPosition())
        return unusable("its table is cut short or damaged");
    if (!table->readData()) return unusable("its table cannot be read");
    const uint32_t crc = Crc32().update(table->dataBuffer(), uint32_t(table->dataSize()), 0);
    if (crc != table->dataCrc()) return unusable("its table is damaged");
    std::optional<RecoveryTable> parsed =
        RecoveryTable::parse(table->dataBuffer(), table->dataSize(), problem);
    if (!parsed) return RecoveryRead::Unusable;
    // The slices may be cut short (they are checked one by one), but not be of another size.
    if (data->dataSize() != parsed->codedLength()) return unusable("its recovery data has the wrong size");
    recovery.table = std::move(*parsed);
    recovery.slicesPosition = data->dataPosition();
    return RecoveryRead::Read;
}

} // namespace zrk
