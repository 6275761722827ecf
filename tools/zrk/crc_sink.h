// A stream that takes the plain bytes of an archive's pieces and keeps only their
// running CRC: what a check that reads an archive back writes into.
#pragma once

#include "crypto/crc32.h"
#include "stream/stream.h"

#include <cstdint>

namespace zrk::tool {

class CrcSink : public Stream {
public:
    int32_t read(void*, uint32_t) override { return 0; }
    int32_t write(const void* bytes, uint32_t count) override {
        crc_ = crc32_.update(bytes, count, crc_);
        return int32_t(count);
    }
    int seek(uint64_t) override { return 0; }
    uint64_t tell() override { return kNoPosition; }
    uint32_t crc() const { return crc_; }

private:
    Crc32 crc32_;
    uint32_t crc_ = 0;
};

} // namespace zrk::tool
