// System error codes on POSIX: errno values and strerror texts.
#include <cerrno>
#include <cstring>

#include "stream/system_error.h"
#include "text/text_format.h"

namespace zrk {
namespace {

// strerror_r comes in two forms: the POSIX one fills the buffer and returns 0, the GNU
// one returns its text, which may not be the buffer.
[[maybe_unused]] const char* errorText(int result, const char* buffer) { return result == 0 ? buffer : ""; }
[[maybe_unused]] const char* errorText(const char* result, const char*) { return result; }

} // namespace

uint32_t lastSystemError() { return uint32_t(errno); }

std::string systemErrorText(uint32_t code) {
    char buffer[256] = {};
    const char* text = errorText(strerror_r(int(code), buffer, sizeof buffer), buffer);
    if (text && *text) return text;
    return formatText("error %u", unsigned(code));
}

bool isAlreadyExists(uint32_t code) { return code == EEXIST; }

uint32_t diskFullError() { return ENOSPC; }

uint32_t fileTooLargeError() { return EFBIG; }

} // namespace zrk
