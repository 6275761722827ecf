// The portable GF(2^16) region kernel, the table expansion and the choice of form.
#include "erasure/erasure_kernels16.h"

#include <cstring>

#include "erasure/erasure_kernels.h"
#include "erasure/galois_field16.h"

#ifdef ZRK_X86_FORMS
#include "crypto/cpu_features.h"
#endif

namespace zrk {

namespace {

// The coefficient times each single bit, by doubling.
void bitProducts(uint16_t coefficient, uint16_t power[16]) {
    // x is 32-bit so that a shift into bit 16 stays visible before the XOR with gf16::kPolynomial
    // reduces it. power[b] ends up as the coefficient times 2^b.
    uint32_t x = coefficient;
    for (unsigned b = 0; b < 16; ++b) {
        power[b] = uint16_t(x);
        x <<= 1;
        if (x & 0x10000) x ^= gf16::kPolynomial;
    }
}

} // namespace

void expandCoefficient16(uint16_t coefficient, uint8_t* table) {
    // Every entry is the sum of the products of its bits.
    uint16_t power[16];
    bitProducts(coefficient, power);
    // Nibble n of a word covers bits 4n to 4n + 3, so power[4n + k] is the coefficient times bit k
    // of that nibble.
    for (unsigned n = 0; n < 4; ++n) {
        uint16_t product[16];
        product[0] = 0;
        // v & (v - 1) clears the lowest set bit and is smaller than v, so its product is already
        // known. For v = 6, product[6] = product[4] ^ power[4n + 1].
        for (unsigned v = 1; v < 16; ++v) product[v] = product[v & (v - 1)] ^ power[4 * n + __builtin_ctz(v)];
        for (unsigned v = 0; v < 16; ++v) {
            // The low byte's table sits at index 2n and the high byte's at 2n + 1, the layout
            // expandCoefficient16 documents.
            table[2 * n * 16 + v] = uint8_t(product[v]);
            table[(2 * n + 1) * 16 + v] = uint8_t(product[v] >> 8);
        }
    }
}

void affineMatrices16(uint16_t coefficient, uint8_t* matrices) {
    uint16_t power[16];
    bitProducts(coefficient, power);
    // Columns of the maps from the low and the high input byte to the low and the high
    // output byte.
    uint64_t columns[4] = {};
    for (unsigned k = 0; k < 8; ++k) {
        // columns[0] maps low input bits to the low output byte, [1] high input bits to the low
        // byte, [2] low to high and [3] high to high, the order affineMatrices16 promises.
        columns[0] |= uint64_t(power[k] & 0xFF) << (8 * k);
        columns[1] |= uint64_t(power[8 + k] & 0xFF) << (8 * k);
        columns[2] |= uint64_t(power[k] >> 8) << (8 * k);
        columns[3] |= uint64_t(power[8 + k] >> 8) << (8 * k);
    }
    for (unsigned m = 0; m < 4; ++m) {
        const uint64_t matrix = affineFromColumns(columns[m]);
        // memcpy stores each matrix in native byte order.
        std::memcpy(matrices + 8 * m, &matrix, 8);
    }
}

void dotProduct16Portable(const uint16_t* coefficients, uint32_t inputs, uint32_t outputs,
                          const uint8_t* const* in, uint8_t* const* out, size_t length) {
    // One coefficient is expanded at a time into this 128-byte buffer, so memory stays fixed for
    // any count of inputs.
    uint8_t table[128];
    for (uint32_t r = 0; r < outputs; ++r) {
        uint8_t* target = out[r];
        // Each input's contribution is XORed in below, so the row must start at zero.
        for (size_t i = 0; i < length; ++i) target[i] = 0;
        for (uint32_t j = 0; j < inputs; ++j) {
            expandCoefficient16(coefficients[size_t(r) * inputs + j], table);
            const uint8_t* source = in[j];
            for (size_t i = 0; i + 1 < length; i += 2) {
                // Words are little-endian: byte i is the low byte, byte i + 1 the high one.
                const unsigned low = source[i], high = source[i + 1];
                const unsigned nibble[4] = {low & 15, low >> 4, high & 15, high >> 4};
                for (unsigned n = 0; n < 4; ++n) {
                    // The four nibble lookups sum to the full product. For the word 0x12AB, n = 0
                    // uses v = 0xB and n = 3 uses v = 0x1.
                    target[i] ^= table[2 * n * 16 + nibble[n]];
                    target[i + 1] ^= table[(2 * n + 1) * 16 + nibble[n]];
                }
            }
        }
    }
}

std::span<const DotProduct16Form> dotProduct16Forms() {
#ifdef ZRK_X86_FORMS
    const CpuFeatures& cpu = cpuFeatures();
#endif
    static const DotProduct16Form forms[] = {
        {"portable", dotProduct16Portable, true, 1},
#ifdef ZRK_X86_FORMS
        {"ssse3", dotProduct16Ssse3, cpu.ssse3, 2},
        {"avx2", dotProduct16Avx2, cpu.avx2, 3},
        {"avx512", dotProduct16Avx512, cpu.avx512bw, 4},
        {"gfni_avx2", dotProduct16GfniAvx2, cpu.gfni && cpu.avx2, 5},
        {"gfni_avx512", dotProduct16GfniAvx512, cpu.gfni && cpu.avx512bw, 6},
#endif
#ifdef ZRK_NEON_FORMS
        {"neon", dotProduct16Neon, true, 2},
#endif
    };
    return forms;
}

DotProduct16Kernel bestDotProduct16() {
    static const DotProduct16Kernel chosen = [] {
        // As for the byte kernel, portable is the fallback, ties keep the earlier form, and the
        // choice is fixed at the first call.
        const DotProduct16Form* best = &dotProduct16Forms()[0];
        for (const auto& form : dotProduct16Forms())
            if (form.supported && form.rank > best->rank) best = &form;
        return best->kernel;
    }();
    return chosen;
}

} // namespace zrk
