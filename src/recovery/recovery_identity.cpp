// Digests of the stored "INFO" records (see recovery_identity.h).
#include "recovery/recovery_identity.h"

#include <vector>

#include "chunk/chunk_stream.h"
#include "chunk/chunk_tags.h"
#include "chunk/locate_chunk.h"
#include "crypto/sha512.h"
#include "stream/byte_order.h"
#include "stream/file_stream.h"

namespace zrk {
namespace {

// "INFO" holds a header and a name; a larger record is damage.
constexpr uint64_t kMaxInfoSize = 1u << 20;

// Parses only the archive container that begins at `position`, bounded by the end of the file, and
// hashes its INFO record's bytes; none when the container or record is missing, larger than
// kMaxInfoSize, or not read in full.
std::optional<RecordDigest> infoDigestAt(FileStream& file, uint64_t position) {
    const uint64_t size = file.size();
    // A position at or past the end would leave no bytes to attach, so it gives none.
    if (position >= size) return std::nullopt;
    ChunkStream root;
    root.attach(file, position, size - position);
    ChunkStream* container = root.child(tags::kArchive);
    ChunkStream* info = container ? container->child(tags::kInfo) : nullptr;
    if (!info || info->dataSize() > kMaxInfoSize) return std::nullopt;
    // The cap checked above keeps this allocation and the uint32_t read count in range.
    std::vector<unsigned char> bytes(size_t(info->dataSize()));
    if (!file.seek(info->dataPosition()) ||
        file.read(bytes.data(), uint32_t(bytes.size())) != int32_t(bytes.size()))
        return std::nullopt;
    return recordDigest(bytes.data(), bytes.size());
}

} // namespace

RecordDigest recordDigest(const unsigned char* bytes, size_t size) {
    Sha512 sha;
    sha.update(bytes, uint32_t(size));
    sha.finish();
    uint64_t words[8];
    sha.digestWords(words);
    RecordDigest digest;
    // The first digest.size()/8 of the eight words are stored little-endian, so the digest's bytes
    // come out the same on any machine.
    for (size_t i = 0; i < digest.size() / 8; ++i) storeLe64(digest.data() + 8 * i, words[i]);
    return digest;
}

std::optional<RecordDigest> programInfoDigest(FileStream& file) {
    const uint64_t position = locateChunk(file, tags::kArchive);
    if (position == kChunkNotFound) return std::nullopt;
    return infoDigestAt(file, position);
}

std::optional<RecordDigest> volumeInfoDigest(FileStream& file) { return infoDigestAt(file, 0); }

} // namespace zrk
