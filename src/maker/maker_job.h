// The making thread's one step: the archive written through ArchiveWriter from the
// maker's choices, then, when asked, read back; the outcome posted to the window.
#pragma once

#include "maker/maker_wizard.h"

#include <cstdint>

namespace zrk::maker {

// The combining program the archive's .exe is made of, beside the maker.
std::string stubPath(bool x64);

// Posts CMD_SHOW_DONE when the archive was made, CMD_SHOW_SUMMARY after telling why
// it was not, and WM_CLOSE when it was stopped on request.
void makingThreadStep(uintptr_t window);

} // namespace zrk::maker
