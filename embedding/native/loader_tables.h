#pragma once
// Gives back the pages of the loader's tables of every loaded library.

namespace embedding {

// Once a load is done, the loader is through with each library's data
// relocations for good, and with its symbol tables (hash, symbols, names,
// versions) until the next lookup by name: a call bound on first use, dlsym,
// another load. Those pages stay resident for nothing, some 12 MB once the
// application library and its C++ bindings are in. They are clean pages of
// read-only file mappings, so dropping them loses nothing: a later read
// faults the page it needs back in from the file. Tables of calls bound on
// first use are left alone, as the loader reads those later.
// Call it after a load that brought libraries in; any thread may.
void releaseLoaderTables();

}  // namespace embedding
