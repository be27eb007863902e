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

// The table the entry of the module at `path` answers, kept open for the
// life of the process; null, with the reason in `error`, when the file does
// not load or is not `what` of this build (another version or size of the
// table: its `version` and `size` fields).
template <class Table>
const Table* openModuleTable(const std::string& path, const char* entry, const std::string& what,
                             decltype(Table::version) version, std::string& error) {
    using Entry = const Table* (*)();
    auto function = reinterpret_cast<Entry>(openModuleEntry(path, entry, what, error));
    if (!function) return nullptr;
    const Table* table = function();
    if (!table || table->version != version || table->size != sizeof(Table)) {
        error = path + " is not " + what + " of this build";
        return nullptr;
    }
    return table;
}

}  // namespace platform
