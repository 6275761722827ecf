// The settings container: the built-in texts, the written layout, reading back, short
// and damaged containers, and every failed write of the writer.
#include "startup/settings_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "../chunk/vector_stream.h"
#include "chunk/chunk_header.h"
#include "chunk/chunk_stream.h"
#include "crypto/crc32.h"
#include "stream/byte_order.h"
#include "startup/message_texts.h"
#include "stream/file_stream.h"
#include "support/scratch_folder.h"

namespace zrk {
namespace {

using testing::ScratchFolder;
using testing::VectorStream;

// Tests the settings container that joins a fixed settings record ("INFO") and a table of
// length-prefixed texts ("DATA") under a "ZRKS" chunk, with optional extra texts in an "XMSG"
// leaf. The tests check the built-in texts and the byte layout the writer produces. They read
// containers back from memory and from files, including one placed behind a program image.
// Containers with short, damaged or missing parts are read from bytes built by containerWith and
// tableBytes. Every failed write and seek must make the writer return 0. A reader that only knows
// "INFO" and "DATA" must still find its data when "XMSG" is present.
void writeBuiltin(VectorStream& s) {
    EXPECT_EQ(writeSettingsContainer(s, 0, PayloadSettings::builtin(), MessageTable::builtin()), 1);
}

TEST(BuiltinMessages, MatchTheShippedTableByteForByte) {
    // Stored lengths of the shipped texts, entry by entry.
    const size_t lengths[kMessageCount] = {12, 12, 2,  15, 6,  0,  9,  10, 39, 38, 54, 53, 27, 38, 12,
                                           30, 42, 53, 21, 24, 36, 12, 27, 18, 30, 24, 36, 42, 36, 45,
                                           24, 9,  45, 36, 36, 39, 27, 36, 24, 39, 54, 68, 51, 54, 33};
    const auto& texts = builtinMessages();
    std::string all;
    for (size_t i = 0; i < kMessageCount; ++i) {
        EXPECT_EQ(texts[i].size(), lengths[i]) << "entry " << i;
        all += texts[i];
    }
    // The total is checked before the CRC so a single wrong length shows as such, not only as a
    // checksum mismatch.
    EXPECT_EQ(all.size(), 1378u);
    // CRC-32 of the 1378 text bytes, computed independently from the reference list.
    EXPECT_EQ(Crc32().compute(all.data(), uint32_t(all.size())), 0xE4EC5C42u);
    EXPECT_EQ(texts[2], "OK");
    EXPECT_EQ(texts[5], "");
    EXPECT_EQ(texts[0], "< \xE6\x88\xBB\xE3\x82\x8B(&B)");  // "< " Back "(&B)"
    // These pairs of entries hold equal texts in the shipped table.
    EXPECT_EQ(texts[9], texts[13]);
    EXPECT_EQ(texts[11], texts[17]);
}

TEST(SettingsRecord, KeepsEveryByteOfTheRecord) {
    unsigned char bytes[PayloadSettings::kSize];
    // The pattern i * 5 + 1 does not repeat within 256 bytes, so any byte dropped or moved by the
    // round trip changes the comparison.
    for (unsigned i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(i * 5 + 1);
    PayloadSettings s = PayloadSettings::fromBytes(bytes);
    // Named fields sit at fixed little-endian offsets: width at 4, height at 8, font point size at
    // 12, password mask at 40.
    EXPECT_EQ(s.clientWidth, loadLe32(bytes + 4));
    EXPECT_EQ(s.clientHeight, loadLe32(bytes + 8));
    EXPECT_EQ(s.fontPointSize, loadLe32(bytes + 12));
    EXPECT_EQ(s.maskPassword, loadLe32(bytes + 40));
    // Zeroed so that any byte toBytes leaves alone reads as zero rather than leftover stack.
    unsigned char again[PayloadSettings::kSize] = {};
    s.toBytes(again);
    EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
}

TEST(SettingsContainer, BuiltinContainerHasTheShippedLayout) {
    VectorStream s;
    writeBuiltin(s);
    // 1744 is a 32-byte "ZRKS" header plus 1712 bytes of children. Those are the "INFO" header of
    // 32 and record of 80, then the "DATA" header of 32 and 1568 bytes of table.
    ASSERT_EQ(s.bytes.size(), 1744u);
    ChunkHeader zrks = ChunkHeader::fromBytes(&s.bytes[0]);
    EXPECT_EQ(zrks.tag(), "ZRKS");
    EXPECT_TRUE(zrks.isValid());
    EXPECT_EQ(zrks.dataSize(), 1712u);
    EXPECT_EQ(zrks.dataCrc(), Crc32().compute(&s.bytes[32], 1712));

    ChunkHeader info = ChunkHeader::fromBytes(&s.bytes[32]);
    EXPECT_EQ(info.tag(), "INFO");
    EXPECT_EQ(info.dataSize(), 80u);
    EXPECT_EQ(loadLe32(&s.bytes[64 + 4]), 480u);
    EXPECT_EQ(loadLe32(&s.bytes[64 + 8]), 240u);
    EXPECT_EQ(loadLe32(&s.bytes[64 + 12]), 9u);
    // The last 32 bytes of the built-in 80-byte record are all zero.
    for (size_t i = 64 + 48; i < 64 + 80; ++i) EXPECT_EQ(s.bytes[i], 0) << i;

    ChunkHeader data = ChunkHeader::fromBytes(&s.bytes[144]);
    EXPECT_EQ(data.tag(), "DATA");
    EXPECT_TRUE(data.isValid());
    // 1558 is 45 length prefixes of 4 bytes plus the 1378 text bytes. It is stored in 1568 bytes,
    // so the leaf is padded beyond its data size.
    EXPECT_EQ(data.dataSize(), 1558u);
    // CRC-32 of the length-prefixed table, computed independently from the reference list.
    EXPECT_EQ(data.dataCrc(), 0xE173D069u);
    // Entry 5, the empty string: 4 zero bytes of length between entries 4 and 6.
    size_t at = 176;
    // Starting at the first length prefix (176 = 144 + 32), each entry advances by 4 plus its
    // stored length, so after five steps `at` points at entry 5.
    for (size_t i = 0; i < 5; ++i) at += 4 + loadLe32(&s.bytes[at]);
    EXPECT_EQ(loadLe32(&s.bytes[at]), 0u);
    // The prefix after the empty entry is entry 6's, whose shipped length is 9.
    EXPECT_EQ(loadLe32(&s.bytes[at + 4]), 9u);
}

TEST(SettingsContainer, ReadsBackFromAFileBehindAProgramImage) {
    PayloadSettings settings = PayloadSettings::builtin();
    settings.clientWidth = 640;
    settings.clientHeight = 320;
    settings.maskPassword = 1;
    settings.reserved1[3] = 0x5A;
    MessageTable table = MessageTable::builtin();
    // A 4-byte UTF-8 sequence checks that texts travel as raw bytes. At 4 + 16 = 20 bytes it is 16
    // shorter than the shipped entry of 36.
    table[44] = "\xF0\x9F\x98\x80 outside the BMP";

    // An image that mentions the tag as text, then the payload, then what follows it.
    std::vector<unsigned char> image(3000, 0x90);
    // A loose "ZRKS" inside the image must not be taken for the container, since loading below has
    // to succeed.
    std::memcpy(&image[700], "ZRKS", 4);
    VectorStream payload;
    payload.bytes = image;
    ChunkStream root;
    // The root starts at the image's end with length 0, so the container and "ZRKD" are appended
    // behind the image.
    root.attach(payload, image.size(), 0);
    ASSERT_EQ(writeSettingsContainer(root, payload, settings, table), 1);
    ASSERT_EQ(root.addChild("ZRKD"), 1);
    // Entry 44 is 16 bytes shorter than the shipped one, so the table pads to 1552.
    EXPECT_EQ(root.findChild("ZRKD").position(), image.size() + 32 + 112 + 32 + 1552);

    ScratchFolder folder;
    folder.write("program.exe", payload.bytes);
    PayloadSettings readSettings;
    MessageTable readTable;
    // The loader finds the container behind the 3000-byte image on its own, with no offset given.
    ASSERT_EQ(loadSettingsFromFile(folder.path("program.exe"), readSettings, readTable), 1);
    EXPECT_EQ(readSettings, settings);
    for (size_t i = 0; i < kMessageCount; ++i) EXPECT_EQ(readTable[i], table[i]) << "entry " << i;

    // The same through a file the writer itself produced.
    {
        FileStream out;
        ASSERT_EQ(out.open(folder.path("settings.bin"), CreateReadWrite), 1);
        ASSERT_EQ(writeSettingsContainer(out, 0, PayloadSettings::builtin(), MessageTable::builtin()), 1);
        out.close();
    }
    VectorStream expected;
    writeBuiltin(expected);
    // A file written through FileStream must match the in-memory container exactly.
    EXPECT_EQ(folder.read("settings.bin"), expected.bytes);
    ASSERT_EQ(loadSettingsFromFile(folder.path("settings.bin"), readSettings, readTable), 1);
    EXPECT_EQ(readSettings, PayloadSettings::builtin());
    for (size_t i = 0; i < kMessageCount; ++i) EXPECT_EQ(readTable[i], builtinMessages()[i]) << i;
}

// Rebuilds a container around leaf bytes given directly, to shape damaged tables;
// `extras` ahead of "DATA" when `extrasFirst`.
std::vector<unsigned char> containerWith(const std::vector<unsigned char>& info,
                                         const std::vector<unsigned char>& data, bool withData = true,
                                         const std::vector<unsigned char>* extras = nullptr,
                                         bool extrasFirst = false) {
    VectorStream s;
    ChunkStream root;
    root.attach(s, 0, 0);
    root.addChild("ZRKS");
    ChunkStream& zrks = root.findChild("ZRKS");
    // Each leaf is added, its data written at its data position, then closed with finishData
    // before writeHeader. The header is written last so it can carry the final size and CRC.
    auto leaf = [&](const char* tag, const std::vector<unsigned char>& bytes) {
        zrks.addChild(tag);
        ChunkStream& c = zrks.findChild(tag);
        s.seek(c.dataPosition());
        c.writeData(bytes.data(), bytes.size());
        c.finishData();
        c.writeHeader();
    };
    leaf("INFO", info);
    if (extras && extrasFirst) leaf("XMSG", *extras);
    // Leaving out "DATA" lets a test shape a container that lacks it.
    if (withData) leaf("DATA", data);
    if (extras && !extrasFirst) leaf("XMSG", *extras);
    // The parent's size and CRC are recomputed from the children only after all leaves exist.
    zrks.updateFromChildren();
    zrks.writeHeader();
    return s.bytes;
}

// Entry i holds "text i", so a test can tell which entry ended up where.
std::vector<unsigned char> tableBytes(size_t count) {
    std::vector<unsigned char> out;
    for (size_t i = 0; i < count; ++i) {
        std::string text = "text " + std::to_string(i);
        unsigned char prefix[4];
        storeLe32(prefix, uint32_t(text.size()));
        out.insert(out.end(), prefix, prefix + 4);
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

TEST(SettingsContainer, ShortTablesGiveEmptyEntries) {
    std::vector<unsigned char> info(80, 0);
    PayloadSettings settings;
    MessageTable table;

    // 44 entries, one short of the 45 the table holds, so the last entry must come back empty.
    auto bytes = containerWith(info, tableBytes(44));
    VectorStream s(bytes);
    ASSERT_EQ(readSettingsContainer(s, 0, bytes.size(), settings, table), 1);
    EXPECT_EQ(table[43], "text 43");
    EXPECT_EQ(table[44], "");

    // A string whose length runs past the end of its leaf ends the table there, even
    // though bytes of a following chunk would have satisfied it.
    auto data = tableBytes(3);
    // Offset 10 is entry 1's length, after entry 0's 4-byte prefix and 6 bytes. The value 60
    // exceeds the 16 bytes left in the leaf.
    storeLe32(&data[4 + 6], 60);
    bytes = containerWith(info, data);
    // 200 extra bytes after the container would cover the 60 bytes if the reader looked past the
    // leaf.
    bytes.resize(bytes.size() + 200, 'x');
    VectorStream t(bytes);
    ASSERT_EQ(readSettingsContainer(t, 0, bytes.size(), settings, table), 1);
    EXPECT_EQ(table[0], "text 0");
    EXPECT_EQ(table[1], "");
    EXPECT_EQ(table[2], "");

    // A giant length is an empty entry, not an allocation failure.
    data = tableBytes(2);
    // Entry 0's length is set to nearly 4 GiB, far beyond the leaf.
    storeLe32(&data[0], 0xFFFFFFF0u);
    bytes = containerWith(info, data);
    VectorStream g(bytes);
    ASSERT_EQ(readSettingsContainer(g, 0, bytes.size(), settings, table), 1);
    EXPECT_EQ(table[0], "");

    // An empty "DATA" leaf still loads, with every entry empty.
    bytes = containerWith(info, {});
    VectorStream e(bytes);
    ASSERT_EQ(readSettingsContainer(e, 0, bytes.size(), settings, table), 1);
    for (size_t i = 0; i < kMessageCount; ++i) EXPECT_EQ(table[i], "") << i;
}

TEST(SettingsContainer, MissingOrShortPartsFailTheLoadAndLeaveTheOutputs) {
    const PayloadSettings before = PayloadSettings::builtin();
    const MessageTable tableBefore = MessageTable::builtin();
    // Every call starts from the built-in values so any partial write to the outputs would show.
    auto check = [&](const std::vector<unsigned char>& bytes, uint64_t length, const char* what) {
        VectorStream s(bytes);
        PayloadSettings settings = before;
        MessageTable table = tableBefore;
        EXPECT_EQ(readSettingsContainer(s, 0, length, settings, table), 0) << what;
        EXPECT_EQ(settings, before) << what;
        EXPECT_EQ(table[1], tableBefore[1]) << what;
    };
    std::vector<unsigned char> info(80, 7);
    auto data = tableBytes(45);

    check(containerWith(info, data, false), 4096, "no DATA leaf");
    check(containerWith(std::vector<unsigned char>(40, 7), data), 4096, "INFO of 40 bytes");
    auto whole = containerWith(info, data);
    // Ends 40 bytes into the 80-byte record, after the "ZRKS" and "INFO" headers.
    check(std::vector<unsigned char>(whole.begin(), whole.begin() + 32 + 32 + 40), 4096,
          "file ends inside INFO");
    // Byte 5 of the "INFO" header is changed while the rest stays intact.
    whole[32 + 5] ^= 0x40;  // INFO's headerSize
    check(whole, whole.size(), "damaged INFO header");
    check({}, 0, "nothing there");

    ScratchFolder folder;
    // A file with no container at all gives 0, as does a path with no file.
    folder.write("plain.exe", std::vector<unsigned char>(4096, 0x4D));
    PayloadSettings settings;
    MessageTable table;
    EXPECT_EQ(loadSettingsFromFile(folder.path("plain.exe"), settings, table), 0);
    EXPECT_EQ(loadSettingsFromFile(folder.path("missing.exe"), settings, table), 0);
}

TEST(SettingsContainer, EveryFailedWriteIsReported) {
    VectorStream counting;
    writeBuiltin(counting);
    // The number of writes one container takes is counted first. Each run below then fails exactly
    // one of them, from the first to the last.
    const int writes = counting.writes;
    ASSERT_GT(writes, 90);
    for (int n = 1; n <= writes; ++n) {
        VectorStream s;
        s.failWrite = n;
        // Failing any single write must make the whole write return 0.
        EXPECT_EQ(writeSettingsContainer(s, 0, PayloadSettings::builtin(), MessageTable::builtin()), 0)
            << "write " << n;
    }
    VectorStream s;
    s.failSeeks = true;
    EXPECT_EQ(writeSettingsContainer(s, 0, PayloadSettings::builtin(), MessageTable::builtin()), 0);

    // A root that already holds "ZRKS" gets no second one.
    VectorStream twice;
    ChunkStream root;
    root.attach(twice, 0, 0);
    ASSERT_EQ(writeSettingsContainer(root, twice, PayloadSettings::builtin(), MessageTable::builtin()), 1);
    EXPECT_EQ(writeSettingsContainer(root, twice, PayloadSettings::builtin(), MessageTable::builtin()), 0);
    // The refused second call must leave the stream at one container's 1744 bytes.
    EXPECT_EQ(twice.bytes.size(), 1744u);
}

// Reads 1-5 find the chunks (the search for "DATA" passes "INFO" again) and the
// record; then each text is its length, and again the length and the bytes.
TEST(SettingsContainer, AFailedReadOfAnEmptyTextDoesNotShiftTheTextsAfterIt) {
    struct FailingRead : VectorStream {
        int failAt = 0;
        int32_t read(void* buffer, uint32_t count) override {
            // The failing read is counted like a real one but moves no bytes, so the reads after
            // it are numbered as in a normal run.
            if (reads + 1 == failAt) {
                ++reads;
                return 0;
            }
            return VectorStream::read(buffer, count);
        }
    };
    MessageTable texts;
    texts[1] = "second";
    texts[2] = "third";
    FailingRead s;
    // Texts 0 and 3 onward stay empty, so text 0 is stored as a zero length just before "second".
    ASSERT_EQ(writeSettingsContainer(s, 0, PayloadSettings::builtin(), texts), 1);
    s.failAt = 7;  // the length inside the read of the empty text 0
    PayloadSettings settings;
    MessageTable table;
    // The failed read only loses text 0. Entries 1 and 2 must still hold their own texts and entry
    // 3 stays empty.
    ASSERT_EQ(readSettingsContainer(s, 0, s.bytes.size(), settings, table), 1);
    EXPECT_TRUE(table[0].empty());
    EXPECT_EQ(table[1], "second");
    EXPECT_EQ(table[2], "third");
    EXPECT_TRUE(table[3].empty());
}

// Extension entries: a 4-byte index, then a length-prefixed text.
std::vector<unsigned char> extraBytes(const std::vector<std::pair<uint32_t, std::string>>& entries) {
    std::vector<unsigned char> out;
    // Each entry is an 8-byte head of index and length, then the text bytes with no padding.
    for (const auto& [index, text] : entries) {
        unsigned char head[8];
        storeLe32(head, index);
        storeLe32(head + 4, uint32_t(text.size()));
        out.insert(out.end(), head, head + 8);
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

// What a reader of the fixed format does: "INFO" and "DATA" by tag, then 45 texts.
void readAsFixedFormat(Stream& s, uint64_t length, PayloadSettings& settings, MessageTable& table) {
    ChunkStream root;
    // Only "INFO" and "DATA" are looked up by tag, so any other leaf inside "ZRKS" is passed over.
    root.attach(s, 0, length);
    ChunkStream& zrks = root.findChild("ZRKS");
    ChunkStream& info = zrks.findChild("INFO");
    unsigned char record[PayloadSettings::kSize];
    ASSERT_TRUE(s.seek(info.dataPosition()));
    ASSERT_EQ(s.read(record, sizeof record), int32_t(sizeof record));
    settings = PayloadSettings::fromBytes(record);
    ASSERT_TRUE(s.seek(zrks.findChild("DATA").dataPosition()));
    // The 45 texts are read back to back from the start of "DATA".
    for (size_t i = 0; i < kMessageCount; ++i) table[i] = s.readString();
}

TEST(ExtraTexts, TravelInTheirOwnRecordThatTheFixedFormatPassesOver) {
    const MessageTable shipped = MessageTable::shipped();
    ASSERT_NE(shipped.extra(kTextAskReplaceFile), nullptr);
    EXPECT_EQ(*shipped.extra(kTextAskReplaceFile), builtinExtraMessages()[kTextAskReplaceFile]);

    VectorStream s;
    ChunkStream root;
    root.attach(s, 0, 0);
    ASSERT_EQ(writeSettingsContainer(root, s, PayloadSettings::builtin(), shipped), 1);
    // An empty archive container is appended after the settings to check that it is still found
    // behind them.
    ASSERT_EQ(root.addChild("ZRKD"), 1);
    ChunkStream& archive = root.findChild("ZRKD");
    s.seek(archive.dataPosition());
    archive.finishData();
    archive.writeHeader();
    // "INFO" and "DATA" stay where the fixed format has them; the record follows.
    ASSERT_GT(s.bytes.size(), 1744u + 32);
    EXPECT_EQ(ChunkHeader::fromBytes(&s.bytes[144]).tag(), "DATA");
    // "INFO" and "DATA" keep their fixed offsets and "XMSG" starts where the fixed format's
    // container would end.
    EXPECT_EQ(ChunkHeader::fromBytes(&s.bytes[1744]).tag(), "XMSG");

    PayloadSettings settings;
    MessageTable table;
    ASSERT_EQ(readSettingsContainer(s, 0, s.bytes.size(), settings, table), 1);
    ASSERT_NE(table.extra(kTextAskReplaceFile), nullptr);
    EXPECT_EQ(*table.extra(kTextAskReplaceFile), *shipped.extra(kTextAskReplaceFile));

    PayloadSettings fixedSettings;
    MessageTable fixedTable;
    readAsFixedFormat(s, s.bytes.size(), fixedSettings, fixedTable);
    EXPECT_EQ(fixedSettings, PayloadSettings::builtin());
    for (size_t i = 0; i < kMessageCount; ++i) EXPECT_EQ(fixedTable[i], shipped[i]) << i;
    // The archive container behind it is found by stepping over the whole of "ZRKS".
    ChunkStream again;
    again.attach(s, 0, s.bytes.size());
    // The archive is found at the same position even though "ZRKS" has grown by the "XMSG" leaf.
    EXPECT_EQ(again.findChild("ZRKD").position(), archive.position());

    // Without extra texts the container is the fixed format's, byte for byte.
    VectorStream plain;
    writeBuiltin(plain);
    EXPECT_EQ(plain.bytes.size(), 1744u);
    // The comparison starts at 32 because the "ZRKS" header's size and CRC differ. Every later
    // byte of the fixed layout must match.
    EXPECT_TRUE(std::equal(plain.bytes.begin() + 32, plain.bytes.end(), s.bytes.begin() + 32));
    ASSERT_EQ(readSettingsContainer(plain, 0, plain.bytes.size(), settings, table), 1);
    // Without an "XMSG" leaf the extra text is absent, not empty.
    EXPECT_EQ(table.extra(kTextAskReplaceFile), nullptr);
}

TEST(ExtraTexts, UnknownDoubledAndDamagedEntries) {
    const std::vector<unsigned char> info(80, 0);
    const auto data = tableBytes(45);
    struct Case {
        const char* what;
        std::vector<unsigned char> extras;
        bool extrasFirst;
        const char* expected;  // null: absent
    };
    auto giant = extraBytes({{0, "x"}});
    // The first entry's length is set to nearly 4 GiB.
    storeLe32(&giant[4], 0xFFFFFFF0u);
    auto overrun = extraBytes({{5, "later"}, {0, "ask"}});
    // Offset 17 is the second entry's length: the first entry takes 8 + 5 = 13 bytes, then the
    // second's index takes 4.
    storeLe32(&overrun[4 + 5 + 8 - 4 + 4], 40);  // the second text's length runs past the leaf
    const Case cases[] = {
        {"a later program's text first", extraBytes({{7, "later"}, {0, "ask"}}), false, "ask"},
        {"the first of an index counts", extraBytes({{0, "first"}, {0, "second"}}), false, "first"},
        {"an empty text is present", extraBytes({{0, ""}}), false, ""},
        {"ahead of DATA", extraBytes({{0, "ask"}}), true, "ask"},
        {"a length past the leaf", overrun, false, nullptr},
        {"a giant length", giant, false, nullptr},
        {"an index cut short", {0, 0}, false, nullptr},
    };
    for (const Case& c : cases) {
        const auto bytes = containerWith(info, data, true, &c.extras, c.extrasFirst);
        VectorStream s(bytes);
        PayloadSettings settings;
        MessageTable table;
        ASSERT_EQ(readSettingsContainer(s, 0, bytes.size(), settings, table), 1) << c.what;
        // However "XMSG" is shaped, the 45 texts in "DATA" must load unchanged.
        EXPECT_EQ(table[44], "text 44") << c.what;
        // An unknown index is skipped, only the first of a doubled index counts, and a damaged
        // entry leaves the text absent.
        if (c.expected) {
            ASSERT_NE(table.extra(kTextAskReplaceFile), nullptr) << c.what;
            EXPECT_EQ(*table.extra(kTextAskReplaceFile), c.expected) << c.what;
        } else {
            EXPECT_EQ(table.extra(kTextAskReplaceFile), nullptr) << c.what;
        }
    }
}

} // namespace
} // namespace zrk
