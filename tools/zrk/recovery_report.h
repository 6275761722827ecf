// What verify and repair say about an archive's recovery files: the volume files the
// recovery table finds missing or damaged, and whether the files present can repair them.
#pragma once

#include <string>
#include <vector>

#include "recovery/recovery_scan.h"

namespace zrk::tool {

// The scan of the program at `path` (core form), with a progress bar; Ctrl-C stops it.
RecoveryScan scanWithProgress(const std::string& path);

// One line per recovery file and per volume file that needs rebuilding.
std::vector<std::string> recoveryLines(const RecoveryScan& scan);

// "can be repaired with the 2 recovery files present", or why not.
std::string repairVerdict(const RecoveryScan& scan);

// The scan's notes on standard error.
void printNotes(const RecoveryScan& scan);

} // namespace zrk::tool
