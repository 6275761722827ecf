// The system's own error codes (errno on POSIX, GetLastError on Windows) and their
// texts, so that a failure can say why in the system's words and language.
#pragma once

#include <cstdint>
#include <string>

namespace zrk {

// The code the last failed system call of this thread left behind.
uint32_t lastSystemError();
// The system's text for `code`, UTF-8, on one line; a number when the system has no
// text for it.
std::string systemErrorText(uint32_t code);
// The text of lastSystemError(), read at once after the failing call.
inline std::string lastSystemErrorText() { return systemErrorText(lastSystemError()); }
// Whether `code` says that a name is already taken.
bool isAlreadyExists(uint32_t code);
// The codes for a full disk and for a file larger than the file system can hold.
uint32_t diskFullError();
uint32_t fileTooLargeError();

} // namespace zrk
