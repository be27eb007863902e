#pragma once
// Moving an unreadable file out of the way without losing it: the stores
// rename such a file to "<file>.corrupt-<UTC time>" and start afresh.
#include <string>

#include "platform/async/event_loop.h"

namespace platform {

// "20261215T152500Z".
std::string utcFileStamp(WallTime t);

// Renames without replacing a file that is there; false with errno set.
bool renameNoReplace(const std::string& from, const std::string& to);

// Renames `path` to "<path>.corrupt-<stamp>", or with "-1", "-2", ...
// appended when that name is taken. Answers the new name; empty when the
// file could not be moved.
std::string setAsideCorrupt(const std::string& path, const std::string& stamp);

}  // namespace platform
