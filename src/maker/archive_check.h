// The maker's check after writing: the archive read back as a recipient's program
// would read it, without writing anything.
#pragma once

#include "archive/archive_key.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zrk::maker {

// "" when every volume of the archive at `executable` is present, CRC-checked and
// decrypted whole, and together they make a file of the stored size and CRC; otherwise
// one line saying what is wrong. `progress` gets the bytes read and their total, and
// may throw to stop the check.
std::string checkArchive(const std::string& executable, const Key& key,
                         const std::function<void(uint64_t done, uint64_t total)>& progress);

} // namespace zrk::maker
