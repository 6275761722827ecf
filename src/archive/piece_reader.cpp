// Reading a piece (see piece_reader.h).
#include "archive/piece_reader.h"

#include "crypto/crc32.h"
#include "crypto/stream_cipher.h"

namespace zrk {

PieceReader::PieceReader(Stream& input, uint64_t length, StreamCipher* cipher,
                         std::optional<uint32_t> expectedCrc)
    : input_(input),
      left_(length),
      cipher_(cipher),
      expectedCrc_(expectedCrc),
      plainCrcKept_(cipher != nullptr || !expectedCrc) {}

bool PieceReader::next(unsigned char* buffer, uint32_t size, uint32_t& taken) {
    static const Crc32 crc;
    // The last block is cut to what is left, as with 100000 bytes in 65536-byte blocks.
    taken = left_ < size ? uint32_t(left_) : size;
    if (input_.read(buffer, taken) != int32_t(taken)) return false;
    // This is summed before decryption, so it covers the bytes as they sit in the volume.
    if (expectedCrc_) storedCrc_ = crc.update(buffer, taken, storedCrc_);
    if (cipher_) cipher_->decrypt(buffer, int32_t(taken));
    if (plainCrcKept_) plainCrc_ = crc.update(buffer, taken, plainCrc_);
    left_ -= taken;
    return true;
}

VolumePiece::VolumePiece() = default;
VolumePiece::~VolumePiece() = default;
VolumePiece::VolumePiece(VolumePiece&&) noexcept = default;
VolumePiece& VolumePiece::operator=(VolumePiece&&) noexcept = default;

} // namespace zrk
