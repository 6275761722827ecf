// errno in the C library's words.
#include <cerrno>
#include <system_error>

#include "error/system_error.h"

namespace zrk {

std::string lastSystemError() { return std::generic_category().message(errno); }

} // namespace zrk
