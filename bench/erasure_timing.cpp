// Encode rate of our erasure code against ISA-L's ec_encode_data on the same layouts
// and the same buffers, in cache and out of it, in processor time. Rates count the
// data bytes encoded. Three rounds in turns; each figure is the best of its rounds.
#include <isa-l/erasure_code.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "throughput.h"

#include "erasure/erasure_code.h"
#include "erasure/erasure_code16.h"
#include "erasure/erasure_kernels.h"
#include "erasure/erasure_kernels16.h"

namespace {

struct Layout {
    int data, parity;
};

// The stripe's data bytes: within this core's share of the second-level cache, and
// well beyond any cache.
constexpr size_t kInCache = 256 << 10;
constexpr size_t kOutOfCache = size_t(1) << 30;

} // namespace

int main() {
    const Layout layouts[] = {{10, 1}, {10, 2}, {100, 10}};
    std::vector<uint8_t> data(kOutOfCache), parity(kOutOfCache / 5);  // 10+2 has the most parity;
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 131 + (i >> 13));

    struct Case {
        Layout layout;
        size_t length;
        const char* where;
        double ours = 0, isal = 0;
    };
    std::vector<Case> cases;
    for (const Layout layout : layouts)
        for (const auto& [bytes, where] :
             {std::pair{kInCache, "in cache"}, std::pair{kOutOfCache, "out of cache"}})
            cases.push_back({layout, bytes / layout.data / 64 * 64, where});

    for (int round = 0; round < 3; ++round) {
        for (Case& c : cases) {
            const int k = c.layout.data, p = c.layout.parity;
            const auto code = zrk::ErasureCode::make(uint32_t(k), uint32_t(p));
            std::vector<uint8_t> matrix(size_t(k + p) * k), tables(32 * size_t(k) * p);
            gf_gen_cauchy1_matrix(matrix.data(), k + p, k);
            ec_init_tables(k, p, matrix.data() + k * k, tables.data());
            std::vector<uint8_t*> in, out;
            for (int j = 0; j < k; ++j) in.push_back(data.data() + j * c.length);
            for (int r = 0; r < p; ++r) out.push_back(parity.data() + r * c.length);
            const size_t bytes = size_t(k) * c.length;
            c.ours =
                std::max(c.ours, megabytesPerSecond(
                                     bytes, [&] { code->encode(in.data(), out.data(), c.length); }, 0.2));
            c.isal = std::max(
                c.isal,
                megabytesPerSecond(
                    bytes, [&] { ec_encode_data(int(c.length), k, p, tables.data(), in.data(), out.data()); },
                    0.2));
        }
    }
    std::printf("our forms, 10+2 in cache:");
    const size_t length = kInCache / 10 / 64 * 64;
    const std::vector<uint8_t> coefficients(zrk::ErasureCode::make(10, 2)->parityMatrix());
    const std::vector<uint8_t> tables = zrk::expandCoefficients(coefficients.data(), coefficients.size());
    std::vector<const uint8_t*> in;
    std::vector<uint8_t*> out{parity.data(), parity.data() + length};
    for (int j = 0; j < 10; ++j) in.push_back(data.data() + j * length);
    for (const zrk::DotProductForm& form : zrk::dotProductForms()) {
        if (!form.supported) continue;
        const double rate = megabytesPerSecond(
            10 * length, [&] { form.kernel(tables.data(), 10, 2, in.data(), out.data(), length); }, 0.2);
        std::printf(" %s %.0f MB/s", form.name, rate);
    }
    std::printf("\n");
    // The larger sets' field, GF(2^16) (the code picks it above 256 blocks): its forms on 300+30.
    std::printf("our GF(2^16) forms, 300+30, 64 KiB blocks:");
    const size_t wordLength = 65536;  // a slice of a large set
    const auto wide = zrk::ErasureCode16::make(300, 30);
    std::vector<const uint8_t*> wideIn;
    std::vector<uint8_t*> wideOut;
    for (int j = 0; j < 300; ++j) wideIn.push_back(data.data() + j * wordLength);
    for (int r = 0; r < 30; ++r) wideOut.push_back(parity.data() + r * wordLength);
    for (const zrk::DotProduct16Form& form : zrk::dotProduct16Forms()) {
        if (!form.supported) continue;
        const double rate = megabytesPerSecond(
            300 * wordLength,
            [&] {
                form.kernel(wide->parityMatrix().data(), 300, 30, wideIn.data(), wideOut.data(), wordLength);
            },
            0.2);
        std::printf(" %s %.0f MB/s", form.name, rate);
    }
    std::printf("\n");
    for (const Case& c : cases)
        std::printf("encode %d+%d %s: ours %.0f MB/s, ISA-L %.0f MB/s, ratio %.2f (target 0.7)\n",
                    c.layout.data, c.layout.parity, c.where, c.ours, c.isal, c.ours / c.isal);
    return 0;
}
