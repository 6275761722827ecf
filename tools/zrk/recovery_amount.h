// The amount of recovery files as split's --recovery takes it: a count (2) or a
// percentage of the volume count (10%).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "recovery/recovery_table.h"

namespace zrk::tool {

struct RecoveryAmount {
    uint32_t value = 0;
    bool percent = false;
};

// A recovery set has at least one volume.
constexpr uint32_t kMostRecoveryFiles = RecoveryTable::kMaxBlocks - 1;

// 1 to kMostRecoveryFiles files, or 1% to 100%, without leading zeros; nothing for
// anything else.
std::optional<RecoveryAmount> parseRecovery(std::string_view text);

// The files `amount` asks for with `volumes` volumes: a percentage rounded up.
uint64_t recoveryFiles(const RecoveryAmount& amount, uint64_t volumes);

} // namespace zrk::tool
