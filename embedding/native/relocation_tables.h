#pragma once
// Gives back the pages of the relocation tables of every loaded library.

namespace embedding {

// The loader reads a library's data relocations once, when it loads it, and
// never again: the pages holding those tables stay resident for nothing
// (some 5 MB once the application library and its C++ bindings are in).
// They are clean pages of read-only file mappings, so dropping them loses
// nothing; a later read would fault them back in from the file. Tables of
// calls bound on first use are left alone, as the loader reads those later.
// Call it after a load that brought libraries in.
void releaseRelocationTables();

}  // namespace embedding
