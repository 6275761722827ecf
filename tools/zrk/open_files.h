// How many files the tool may hold open at once. A split writes all its recovery files
// at the same time, and the recovery code keeps up to 128 volumes open; a process on a
// usual Linux system starts with a soft limit of 1,024 open files.
#pragma once

namespace zrk::tool {

// Raises this process's limit on open files to the most the system lets it have.
// Windows sets no such limit on a program's file handles.
void allowMostOpenFiles();

} // namespace zrk::tool
