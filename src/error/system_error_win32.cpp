// GetLastError in the system's words, in the user's language, as UTF-8.
#include "platform/windows_api.h"

#include "error/system_error.h"
#include "text/ansi_win32.h"
#include "text/text_format.h"

namespace zrk {

std::string lastSystemError() {
    const DWORD code = GetLastError();
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                  0, text, sizeof text, nullptr);
    // The system ends its texts with a full stop and a line break.
    while (length != 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '.'))
        --length;
    const std::string utf8 = ansiToUtf8(std::string(text, length));
    return utf8.empty() ? formatText("system error %lu", static_cast<unsigned long>(code)) : utf8;
}

} // namespace zrk
