// The system's own words for why the last call failed (errno, GetLastError), for
// messages that name a file and the reason.
#pragma once

#include <string>

namespace zrk {

// Read at once after the failing call: any later call may change it.
std::string lastSystemError();

} // namespace zrk
