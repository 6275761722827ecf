// GF(2^8) tables (see galois_field.h).
#include "erasure/galois_field.h"

#include <array>

namespace zrk::gf {
namespace {

struct Tables {
    std::array<uint8_t, 512> exp{};  // doubled, so that exp[log a + log b] needs no reduction
    std::array<uint8_t, 256> log{};
    Tables() {
        unsigned x = 1;
        for (unsigned i = 0; i < 255; ++i) {
            exp[i] = exp[i + 255] = uint8_t(x);
            log[x] = uint8_t(i);
            x <<= 1;
            if (x & 0x100) x ^= 0x11D;
        }
    }
};

const Tables& tables() {
    static const Tables built;
    return built;
}

} // namespace

uint8_t mul(uint8_t a, uint8_t b) {
    if (a == 0 || b == 0) return 0;
    const Tables& t = tables();
    return t.exp[t.log[a] + t.log[b]];
}

uint8_t inv(uint8_t a) {
    if (a == 0) return 0;
    const Tables& t = tables();
    return t.exp[255 - t.log[a]];
}

} // namespace zrk::gf
