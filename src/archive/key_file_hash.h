// A key file's SHA-512 in lower-case hexadecimal, which serves as the password of an
// archive opened or written with that key file.
#pragma once

#include <cstdint>
#include <string>

#include "stream/file_system.h"

namespace zrk {

enum class KeyFileHash { Hashed, CannotOpen, CannotRead };

// Reads the whole file through `files`; the read buffer is wiped before returning.
// Hashed: `hex` holds the 128 digits (the caller wipes it). Otherwise `error` holds the
// system's code of the failing call.
KeyFileHash hashKeyFile(FileSystem& files, const std::string& path, std::string& hex, uint32_t& error);

} // namespace zrk
