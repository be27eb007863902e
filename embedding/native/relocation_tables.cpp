#include "embedding/native/relocation_tables.h"

#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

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

int releaseOne(dl_phdr_info* info, size_t, void* data) {
    const std::uintptr_t page = *static_cast<std::uintptr_t*>(data);
    const ElfW(Dyn)* dynamic = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    if (!dynamic) return 0;
    std::uintptr_t rela = 0, relr = 0;
    std::size_t relaSize = 0, relrSize = 0;
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
            case DT_RELA: rela = d->d_un.d_ptr; break;
            case DT_RELASZ: relaSize = d->d_un.d_val; break;
            case DT_RELR: relr = d->d_un.d_ptr; break;
            case DT_RELRSZ: relrSize = d->d_un.d_val; break;
            default: break;
        }
    }
    // The loader turns these addresses into absolute ones where the dynamic
    // section is writable, and leaves them relative to the base elsewhere.
    auto absolute = [info](std::uintptr_t p) { return p >= info->dlpi_addr ? p : info->dlpi_addr + p; };
    if (rela && relaSize && inReadOnlySegment(*info, absolute(rela), relaSize))
        releasePages(absolute(rela), relaSize, page);
    if (relr && relrSize && inReadOnlySegment(*info, absolute(relr), relrSize))
        releasePages(absolute(relr), relrSize, page);
    return 0;
}

}  // namespace

void releaseRelocationTables() {
    long size = sysconf(_SC_PAGESIZE);
    if (size <= 0) return;
    std::uintptr_t page = static_cast<std::uintptr_t>(size);
    dl_iterate_phdr(&releaseOne, &page);
}

}  // namespace embedding
