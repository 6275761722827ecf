// Parsing --recovery (see recovery_amount.h).
#include "recovery_amount.h"

namespace zrk::tool {

std::optional<RecoveryAmount> parseRecovery(std::string_view text) {
    RecoveryAmount amount;
    // A trailing '%' marks a percentage. The rest must be 1 to 5 digits with no leading zero, so
    // "0", "05" and "%" fail.
    if (!text.empty() && text.back() == '%') {
        amount.percent = true;
        text.remove_suffix(1);
    }
    if (text.empty() || text.size() > 5 || text.front() == '0' ||
        text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    for (const char c : text) amount.value = amount.value * 10 + uint32_t(c - '0');
    if (amount.value > (amount.percent ? 100u : kMostRecoveryFiles)) return std::nullopt;
    return amount;
}

uint64_t recoveryFiles(const RecoveryAmount& amount, uint64_t volumes) {
    // Rounds up: 10% of 25 volumes gives (250 + 99) / 100 = 3 files.
    return amount.percent ? (volumes * amount.value + 99) / 100 : amount.value;
}

} // namespace zrk::tool
