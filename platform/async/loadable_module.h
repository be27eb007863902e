#pragma once
// Modules of this build that load on first use: a library file beside the
// code that asks for it, opened privately, whose one entry function answers
// a table of calls.
#include <string>

namespace platform {

// `fileName` in the folder of the library or program holding `anchor`;
// `fileName` alone when that folder cannot be told.
std::string moduleBeside(const void* anchor, const char* fileName);

// Opens the library at `path` and answers the address of its function
// `entry`; null, with the reason in `error`, when the file does not load or
// has no such function ("<path> is not <what>"). Opened privately: the
// module's symbols never stand in for anyone else's.
void* openModuleEntry(const std::string& path, const char* entry, const std::string& what, std::string& error);

}  // namespace platform
