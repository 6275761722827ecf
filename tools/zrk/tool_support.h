// Helpers the commands share: keys from prompts and files, opening an archive with
// SplitArchive, and turning archive status codes into one-line English reasons.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_key.h"
#include "archive/split_archive.h"
#include "commands.h"
#include "text/text_format.h"

namespace zrk::tool {

// The key the options name (a key file as a core path). For a new archive a prompted
// password is asked twice at a terminal, and a key file must have content.
Key readKey(const KeyOptions& options, bool newArchive);

// The password in a password file's bytes: its first line, without the line end.
// UTF-8 with or without a byte-order mark and UTF-16 with one (either order) are read
// as text; other bytes are taken as they are. Nothing for UTF-16 of an odd length or
// a broken surrogate pair.
std::optional<std::string> passwordInFile(const std::string& bytes);

// Why the archive's last operation failed, from its failure record; `subject` names
// the file where the record names none.
std::string failureReason(const SplitArchive& archive, const std::string& subject);

// Opens the executable or volume at `path` (core form) with `key`; throws when the
// file cannot be read or holds no archive.
void openArchive(SplitArchive& archive, const std::string& path, const Key& key);

// A core path as the standard library takes it.
std::filesystem::path hostOf(const std::string& core);

// "1,234,567 bytes (1.2 MiB)"
std::string sizeText(uint64_t bytes);

} // namespace zrk::tool
