// The amount of recovery files as split's --recovery takes it: a count (2) or a
// percentage of the volume count (10%).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zrk::tool {

struct RecoveryAmount {
    uint32_t value = 0;
    bool percent = false;
};

// 1 to 255 files, or 1% to 100%; nothing for anything else.
std::optional<RecoveryAmount> parseRecovery(std::string_view text);

// The files `amount` asks for with `volumes` volumes: a percentage rounded up.
uint64_t recoveryFiles(const RecoveryAmount& amount, uint64_t volumes);

} // namespace zrk::tool
