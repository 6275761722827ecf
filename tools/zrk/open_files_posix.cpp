// The open-file limit on POSIX systems (see open_files.h).
#include "open_files.h"

#include <sys/resource.h>

namespace zrk::tool {

void allowMostOpenFiles() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    // Where it cannot be raised, the first file too many is reported as it is opened.
    setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace zrk::tool
