// The system calls behind FileStream, one backend per platform (file_stream_win32.cpp,
// file_stream_posix.cpp). Handles are FileStream::Handle values; failures are false,
// with the reason left for lastSystemError() (system_error.h).
#pragma once

#include <cstdint>
#include <string>

#include "stream/file_stream.h"

namespace zrk::file_backend {

using Handle = FileStream::Handle;

// `mode` is one of the five OpenMode values; `absolutePath` is already resolved.
Handle openFile(const std::string& absolutePath, uint32_t mode);
// Creates a new file for writing; fails when anything at all is at that name (a link
// is not followed, an existing file is not opened).
Handle createNewFile(const std::string& absolutePath);
// False when the system reports that data could not be written out.
bool closeFile(Handle handle);
bool readFile(Handle handle, void* buffer, uint32_t count, uint32_t& done);
bool writeFile(Handle handle, const void* buffer, uint32_t count, uint32_t& done);
// Writes at `position` without relying on the handle's own position, so that several
// threads may write their parts of one file through one handle.
bool writeFileAt(Handle handle, uint64_t position, const void* buffer, uint32_t count, uint32_t& done);
bool seekFile(Handle handle, uint64_t position);
bool tellFile(Handle handle, uint64_t& position);
bool fileSize(Handle handle, uint64_t& size);
bool setLastWriteTime(Handle handle, uint64_t fileTime);
bool syncFile(Handle handle);

} // namespace zrk::file_backend
