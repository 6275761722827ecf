// The "ZRKS" settings container: reading it at start-up and writing it when a payload is built.
#include "startup/settings_container.h"

#include "chunk/chunk_stream.h"
#include "chunk/chunk_tags.h"
#include "chunk/locate_chunk.h"
#include "stream/byte_order.h"
#include "stream/file_stream.h"
#include "stream/stream.h"

namespace zrk {
namespace {

// Reads one length-prefixed text at the stream's position into `text`, kept inside the
// `remaining` bytes of its leaf, and leaves the stream after it. False, with `text`
// empty, when it cannot be read whole.
bool readText(Stream& stream, uint64_t& remaining, std::string& text) {
    text.clear();
    if (remaining < 4) return false;
    uint64_t start = stream.tell();
    unsigned char prefix[4];
    if (start == Stream::kNoPosition || stream.read(prefix, 4) != 4) return false;
    uint32_t length = loadLe32(prefix);
    if (length > remaining - 4 || !stream.seek(start)) return false;
    text = stream.readString();
    if (text.size() != length) {
        text.clear();
        return false;
    }
    // The next text is placed from the lengths, not from where the last read left
    // off: a failed read of an empty text looks like success but moves nothing.
    if (!stream.seek(start + 4 + uint64_t(length))) return false;
    remaining -= 4 + uint64_t(length);
    return true;
}

// Reads the 45 strings of the table leaf. Strings are kept inside the leaf's
// dataSize, so a short table never picks up bytes of the chunk that follows it.
MessageTable readTable(Stream& stream, const ChunkStream& leaf) {
    MessageTable table;
    if (!stream.seek(leaf.dataPosition())) return table;
    uint64_t remaining = leaf.dataSize();
    for (size_t i = 0; i < kMessageCount; ++i)
        if (!readText(stream, remaining, table[i])) break;
    return table;
}

// The extra texts: entries of a 4-byte index and a length-prefixed text. Indices this
// program does not know come from later programs and are passed over; the first entry
// of an index counts. A damaged entry ends the record, keeping what came before it.
void readExtraTexts(Stream& stream, const ChunkStream& leaf, MessageTable& table) {
    if (!stream.seek(leaf.dataPosition())) return;
    uint64_t remaining = leaf.dataSize();
    while (remaining >= 8) {
        unsigned char index[4];
        if (stream.read(index, 4) != 4) return;
        remaining -= 4;
        std::string text;
        if (!readText(stream, remaining, text)) return;
        const uint32_t at = loadLe32(index);
        if (at < kExtraTextCount && !table.extra(at)) table.setExtra(at, std::move(text));
    }
}

// Appends one length-prefixed text to the leaf being written.
bool writeText(ChunkStream& leaf, const std::string& text) {
    if (text.size() > UINT32_MAX) return false;
    unsigned char prefix[4];
    storeLe32(prefix, uint32_t(text.size()));
    if (!leaf.writeData(prefix, 4)) return false;
    // No transfer for an empty text: a failed write of nothing would go unnoticed.
    return text.empty() || leaf.writeData(text.data(), text.size());
}

} // namespace

int readSettingsContainer(Stream& stream, uint64_t position, uint64_t length,
                          PayloadSettings& settings, MessageTable& table) {
    ChunkStream root;
    root.attach(stream, position, length);
    ChunkStream* container = root.child(tags::kSettings);
    ChunkStream* info = container ? container->child(tags::kInfo) : nullptr;
    if (!info) return 0;
    // A leaf shorter than the record does not hold it, whatever bytes follow.
    if (info->dataSize() < PayloadSettings::kSize) return 0;
    unsigned char record[PayloadSettings::kSize];
    if (!stream.seek(info->dataPosition())) return 0;
    if (stream.read(record, PayloadSettings::kSize) != int32_t(PayloadSettings::kSize)) return 0;
    ChunkStream* data = container->child(tags::kData);
    if (!data) return 0;
    MessageTable loaded = readTable(stream, *data);
    // Optional: a payload without it, or with it damaged, loads as before.
    if (ChunkStream* extras = container->child(tags::kExtraTexts)) readExtraTexts(stream, *extras, loaded);
    settings = PayloadSettings::fromBytes(record);
    table = std::move(loaded);
    return 1;
}

int loadSettingsFromFile(const std::string& path, PayloadSettings& settings, MessageTable& table) {
    uint64_t position = locateChunk(path, tags::kSettings);
    if (position == kChunkNotFound) return 0;
    FileStream file;
    if (!file.openRead(path)) return 0;
    uint64_t size = file.size();
    if (position >= size) return 0;
    int ok = readSettingsContainer(file, position, size - position, settings, table);
    file.close();
    return ok;
}

int writeSettingsContainer(ChunkStream& root, Stream& stream, const PayloadSettings& settings,
                           const MessageTable& table) {
    // Each child is reached right after it was added, from the list searched first.
    if (!root.addChild(tags::kSettings)) return 0;
    ChunkStream& container = *root.child(tags::kSettings);

    if (!container.addChild(tags::kInfo)) return 0;
    ChunkStream& info = *container.child(tags::kInfo);
    unsigned char record[PayloadSettings::kStoredLeafSize] = {};
    settings.toBytes(record);
    if (!stream.seek(info.dataPosition()) || !info.writeData(record, sizeof record) ||
        !info.finishData() || !info.writeHeader())
        return 0;

    if (!container.addChild(tags::kData)) return 0;
    ChunkStream& data = *container.child(tags::kData);
    if (!stream.seek(data.dataPosition())) return 0;
    for (size_t i = 0; i < kMessageCount; ++i)
        if (!writeText(data, table[i])) return 0;
    if (!data.finishData() || !data.writeHeader()) return 0;

    // The extra texts come last, in a leaf of their own: readers of the fixed format
    // find "INFO" and "DATA" before it and never look further.
    if (table.hasExtras()) {
        if (!container.addChild(tags::kExtraTexts)) return 0;
        ChunkStream& extras = *container.child(tags::kExtraTexts);
        if (!stream.seek(extras.dataPosition())) return 0;
        for (size_t i = 0; i < kExtraTextCount; ++i) {
            const std::string* text = table.extra(i);
            if (!text) continue;
            unsigned char index[4];
            storeLe32(index, uint32_t(i));
            if (!extras.writeData(index, 4) || !writeText(extras, *text)) return 0;
        }
        if (!extras.finishData() || !extras.writeHeader()) return 0;
    }

    return container.updateFromChildren() && container.writeHeader() ? 1 : 0;
}

int writeSettingsContainer(Stream& stream, uint64_t position, const PayloadSettings& settings,
                           const MessageTable& table) {
    ChunkStream root;
    root.attach(stream, position, 0);
    return writeSettingsContainer(root, stream, settings, table);
}

} // namespace zrk
