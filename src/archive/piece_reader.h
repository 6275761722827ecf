// PieceReader: the bytes of one volume's piece on their way out of the volume: read in
// blocks, the CRC of the stored bytes kept for the record's check, decrypted when the
// volume is encrypted, and the CRC of the plain bytes kept for the whole file's check.
// The one-volume-after-another copy, its read-ahead thread and the combine's workers
// all read pieces through it.
//
// VolumePiece: a volume file opened for its piece: found to be the volume wanted,
// positioned at its data, its cipher keyed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "archive/archive_records.h"
#include "stream/file_stream.h"

namespace zrk {

class StreamCipher;

class PieceReader {
public:
    // `length` bytes from `input`'s position; `cipher` null for stored bytes that are
    // plain; `expectedCrc` the CRC the stored bytes must have, when one vouches for them.
    PieceReader(Stream& input, uint64_t length, StreamCipher* cipher, std::optional<uint32_t> expectedCrc);

    uint64_t left() const { return left_; }
    // The next block, at most `size` bytes, into `buffer`; its size in `taken`. False on
    // a short read (the piece is cut short).
    bool next(unsigned char* buffer, uint32_t size, uint32_t& taken);
    // Once the last block is read: whether the stored bytes have the expected CRC
    // (true when none was expected).
    bool storedCrcMatches() const { return !expectedCrc_ || storedCrc_ == *expectedCrc_; }
    // The CRC of the plain bytes read.
    uint32_t plainCrc() const { return plainCrcKept_ ? plainCrc_ : storedCrc_; }

private:
    Stream& input_;
    uint64_t left_;
    StreamCipher* cipher_;
    std::optional<uint32_t> expectedCrc_;
    // Where the stored CRC is the plain one too (a plain piece that is its whole
    // record), the bytes are summed once.
    bool plainCrcKept_;
    uint32_t storedCrc_ = 0;
    uint32_t plainCrc_ = 0;
};

struct VolumePiece {
    std::string path;
    ArchiveHeader header;  // as unlocked
    std::unique_ptr<FileStream> file;
    std::unique_ptr<StreamCipher> cipher;  // null for a plain volume
    // The record's CRC covers exactly its data; it vouches for the piece only when the
    // piece is the whole record.
    std::optional<uint32_t> dataCrc;

    VolumePiece();
    ~VolumePiece();
    VolumePiece(VolumePiece&&) noexcept;
    VolumePiece& operator=(VolumePiece&&) noexcept;

    uint64_t length() const { return header.volumeDataSize(); }
    PieceReader reader() { return PieceReader(*file, length(), cipher.get(), dataCrc); }
};

} // namespace zrk
