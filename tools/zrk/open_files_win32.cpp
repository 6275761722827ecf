// The open-file limit on Windows (see open_files.h): files are opened as system
// handles, which have no small per-process limit to raise.
#include "open_files.h"

namespace zrk::tool {

void allowMostOpenFiles() {}

} // namespace zrk::tool
