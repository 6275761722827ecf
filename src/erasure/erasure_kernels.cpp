// The portable region kernel and the choice of form (see erasure_kernels.h).
#include "erasure/erasure_kernels.h"

#include "erasure/galois_field.h"

#ifdef ZRK_X86_FORMS
#include "crypto/cpu_features.h"
#endif

namespace zrk {

std::vector<uint8_t> expandCoefficients(const uint8_t* coefficients, size_t count) {
    // Each coefficient gets 32 bytes. Multiplication distributes over XOR, so c * b = c * (b & 15)
    // ^ c * (b & 0xF0). For b = 0x3A the kernel XORs entry 0xA with entry 16 + 3.
    std::vector<uint8_t> tables(count * 32);
    for (size_t c = 0; c < count; ++c) {
        for (unsigned n = 0; n < 16; ++n) {
            tables[c * 32 + n] = gf::mul(coefficients[c], uint8_t(n));
            tables[c * 32 + 16 + n] = gf::mul(coefficients[c], uint8_t(n << 4));
        }
    }
    return tables;
}

void dotProductPortable(const uint8_t* tables, uint32_t inputs, uint32_t outputs, const uint8_t* const* in,
                        uint8_t* const* out, size_t length) {
    for (uint32_t r = 0; r < outputs; ++r) {
        uint8_t* target = out[r];
        // Rows of expanded tables lie one after another, `inputs` coefficients of 32 bytes each
        // per output row.
        const uint8_t* row = tables + size_t(r) * inputs * 32;
        for (size_t i = 0; i < length; ++i) {
            uint8_t sum = 0;
            for (uint32_t j = 0; j < inputs; ++j) {
                const uint8_t* t = row + size_t(j) * 32;
                const uint8_t b = in[j][i];
                sum ^= t[b & 15] ^ t[16 + (b >> 4)];
            }
            // The target is overwritten, not accumulated into, so the outputs need no clearing
            // beforehand.
            target[i] = sum;
        }
    }
}

uint64_t affineFromColumns(uint64_t x) {
    // Transposed (three exchanges of bit blocks), byte i holds row i; reversed, row i
    // lands in byte 7 - i.
    uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    return __builtin_bswap64(x);
}

uint64_t affineMatrix(const uint8_t* table) {
    // The coefficient times each single bit are the matrix's columns.
    uint64_t columns = 0;
    for (unsigned k = 0; k < 4; ++k) {
        // table[1 << k] is the coefficient times bit k, and table[16 + (1 << k)] the coefficient
        // times bit k + 4. For k = 2, entries 4 and 20 fill bytes 2 and 6.
        columns |= uint64_t(table[1u << k]) << (8 * k);
        columns |= uint64_t(table[16 + (1u << k)]) << (8 * (k + 4));
    }
    return affineFromColumns(columns);
}

std::span<const DotProductForm> dotProductForms() {
#ifdef ZRK_X86_FORMS
    const CpuFeatures& cpu = cpuFeatures();
#endif
    // The static array is built on the first call, so the processor's features are read once and
    // the supported flags keep those values.
    static const DotProductForm forms[] = {
        {"portable", dotProductPortable, true, 1},
#ifdef ZRK_X86_FORMS
        {"ssse3", dotProductSsse3, cpu.ssse3, 2},
        {"avx2", dotProductAvx2, cpu.avx2, 3},
        {"avx512", dotProductAvx512, cpu.avx512bw, 4},
        {"gfni_avx2", dotProductGfniAvx2, cpu.gfni && cpu.avx2, 5},
        {"gfni_avx512", dotProductGfniAvx512, cpu.gfni && cpu.avx512bw, 6},
#endif
#ifdef ZRK_NEON_FORMS
        {"neon", dotProductNeon, true, 2},
#endif
    };
    return forms;
}

DotProductKernel bestDotProduct() {
    static const DotProductKernel chosen = [] {
        // The portable form is first and always supported, so a choice always exists. The strict
        // comparison keeps the earlier form when ranks tie.
        const DotProductForm* best = &dotProductForms()[0];
        for (const auto& form : dotProductForms())
            if (form.supported && form.rank > best->rank) best = &form;
        return best->kernel;
    }();
    // The local static is initialised once, on the first call, and every later call returns the
    // same kernel.
    return chosen;
}

} // namespace zrk
