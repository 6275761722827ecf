// System error codes on Windows: GetLastError values and the system's own message
// texts (FormatMessage), which come in the user's language.
#include "platform/windows_api.h"
#include "stream/system_error.h"
#include "text/ansi_win32.h"
#include "text/text_format.h"
#include "text/utf.h"
#include "text/wide_calls_win32.h"

namespace zrk {

uint32_t lastSystemError() { return GetLastError(); }

std::string systemErrorText(uint32_t code) {
    constexpr DWORD kFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    std::string text;
    if (hasWideCalls()) {
        wchar_t buffer[512];
        const DWORD n = FormatMessageW(kFlags, nullptr, code, 0, buffer, 512, nullptr);
        text = wideToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), n));
    } else {
        char buffer[512];
        const DWORD n = FormatMessageA(kFlags, nullptr, code, 0, buffer, 512, nullptr);
        text = ansiToUtf8(std::string_view(buffer, n));
    }
    // The system ends its texts with a line break, which would split our one-line reasons.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text.empty()) return formatText("error %u", unsigned(code));
    return text;
}

bool isAlreadyExists(uint32_t code) { return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS; }

uint32_t diskFullError() { return ERROR_DISK_FULL; }

uint32_t fileTooLargeError() { return ERROR_FILE_TOO_LARGE; }

} // namespace zrk
