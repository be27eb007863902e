#include "embedding/native/loader_tables.h"

#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace embedding {

namespace {

#ifndef DT_RELRSZ
#define DT_RELRSZ 35
#endif
#ifndef DT_RELR
#define DT_RELR 36
#endif

// The whole pages inside [start, start + size): pages at either end may
// hold other data that is still read.
void releasePages(std::uintptr_t start, std::size_t size, std::uintptr_t page) {
    std::uintptr_t first = (start + page - 1) & ~(page - 1);
    std::uintptr_t end = (start + size) & ~(page - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

// Whether [start, start + size) lies in a loaded segment that is neither
// writable nor executable, so no page of it can hold changed data.
bool inReadOnlySegment(const dl_phdr_info& info, std::uintptr_t start, std::size_t size) {
    for (int i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info.dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & (PF_W | PF_X)) != 0) continue;
        std::uintptr_t begin = info.dlpi_addr + ph.p_vaddr;
        if (start >= begin && start + size <= begin + ph.p_memsz) return true;
    }
    return false;
}

// The GNU hash table's layout: a header, a bloom filter, the buckets, then
// one chain entry per symbol from `offset` on.
struct GnuHash {
    const std::uint32_t* table;
    std::uint32_t buckets, offset;
    const std::uint32_t* bucket;
    const std::uint32_t* chain;

    explicit GnuHash(const std::uint32_t* t)
        : table(t), buckets(t[0]), offset(t[1]), bucket(t + 4 + t[2] * (sizeof(ElfW(Addr)) / 4)),
          chain(bucket + buckets) {}

    std::size_t size(std::size_t symbols) const {
        const std::uint32_t* end = chain + (symbols > offset ? symbols - offset : 0);
        return static_cast<std::size_t>(end - table) * sizeof(std::uint32_t);
    }
};

// The number of symbols of a library's dynamic symbol table: the loader's
// hash tables hold it, the dynamic section does not.
std::size_t symbolCount(const std::uint32_t* hash, const std::optional<GnuHash>& gnu) {
    if (hash) return hash[1];
    if (!gnu) return 0;
    std::uint32_t last = 0;
    for (std::uint32_t b = 0; b < gnu->buckets; ++b) last = std::max(last, gnu->bucket[b]);
    if (last < gnu->offset) return gnu->offset;
    // The last chain ends with the highest symbol: its entry has the low bit set.
    while ((gnu->chain[last - gnu->offset] & 1u) == 0) ++last;
    return last + 1;
}

struct Range {
    std::uintptr_t start;
    std::size_t size;
};

// Relocations (two kinds), names, symbols, versions and two hash tables.
constexpr std::size_t kMostTables = 7;

int releaseOne(dl_phdr_info* info, size_t, void* data) {
    const std::uintptr_t page = *static_cast<std::uintptr_t*>(data);
    // The kernel's own library is no file mapping.
    if (info->dlpi_name && std::strstr(info->dlpi_name, "linux-vdso")) return 0;
    const ElfW(Dyn)* dynamic = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    if (!dynamic) return 0;
    std::uintptr_t rela = 0, relr = 0, symtab = 0, strtab = 0, versym = 0, hash = 0, gnuHash = 0;
    std::size_t relaSize = 0, relrSize = 0, strSize = 0, symEntry = sizeof(ElfW(Sym));
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
            case DT_RELA: rela = d->d_un.d_ptr; break;
            case DT_RELASZ: relaSize = d->d_un.d_val; break;
            case DT_RELR: relr = d->d_un.d_ptr; break;
            case DT_RELRSZ: relrSize = d->d_un.d_val; break;
            case DT_SYMTAB: symtab = d->d_un.d_ptr; break;
            case DT_SYMENT: symEntry = d->d_un.d_val; break;
            case DT_STRTAB: strtab = d->d_un.d_ptr; break;
            case DT_STRSZ: strSize = d->d_un.d_val; break;
            case DT_VERSYM: versym = d->d_un.d_ptr; break;
            case DT_HASH: hash = d->d_un.d_ptr; break;
            case DT_GNU_HASH: gnuHash = d->d_un.d_ptr; break;
            default: break;
        }
    }
    // The loader turns these addresses into absolute ones where the dynamic
    // section is writable, and leaves them relative to the base elsewhere.
    auto absolute = [info](std::uintptr_t p) { return p == 0 || p >= info->dlpi_addr ? p : info->dlpi_addr + p; };
    rela = absolute(rela), relr = absolute(relr), symtab = absolute(symtab), strtab = absolute(strtab);
    versym = absolute(versym), hash = absolute(hash), gnuHash = absolute(gnuHash);

    // Nothing here may allocate: the loader's lock is held while this runs,
    // and an allocator that walks the stack (heaptrack's) takes it too.
    std::array<Range, kMostTables> tables{};
    std::size_t count = 0;
    auto add = [&](std::uintptr_t start, std::size_t size) {
        if (start && size && count < tables.size() && inReadOnlySegment(*info, start, size))
            tables[count++] = {start, size};
    };
    add(rela, relaSize);
    add(relr, relrSize);
    add(strtab, strSize);
    // The hash tables are only read where they lie in a read-only segment.
    const auto* h = hash && inReadOnlySegment(*info, hash, 8) ? reinterpret_cast<const std::uint32_t*>(hash) : nullptr;
    std::optional<GnuHash> g;
    if (gnuHash && inReadOnlySegment(*info, gnuHash, 16)) g.emplace(reinterpret_cast<const std::uint32_t*>(gnuHash));
    if (const std::size_t symbols = symbolCount(h, g)) {
        add(symtab, symbols * symEntry);
        add(versym, symbols * sizeof(ElfW(Half)));
        if (h) add(hash, (2 + h[0] + h[1]) * sizeof(std::uint32_t));
        if (g) add(gnuHash, g->size(symbols));
    }
    // Tables a page apart or less go as one: what lies between them is in
    // the same read-only segment, so it too can only be read back unchanged.
    std::sort(tables.begin(), tables.begin() + count,
              [](const Range& a, const Range& b) { return a.start < b.start; });
    std::array<Range, kMostTables> merged{};
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Range& t = tables[i];
        Range* last = kept ? &merged[kept - 1] : nullptr;
        if (last && t.start <= last->start + last->size + page &&
            inReadOnlySegment(*info, last->start, t.start + t.size - last->start)) {
            last->size = std::max(last->size, t.start + t.size - last->start);
        } else {
            merged[kept++] = t;
        }
    }
    for (std::size_t i = 0; i < kept; ++i) releasePages(merged[i].start, merged[i].size, page);
    return 0;
}

}  // namespace

void releaseLoaderTables() {
    long size = sysconf(_SC_PAGESIZE);
    if (size <= 0) return;
    std::uintptr_t page = static_cast<std::uintptr_t>(size);
    dl_iterate_phdr(&releaseOne, &page);
}

}  // namespace embedding
