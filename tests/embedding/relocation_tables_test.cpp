// The relocation tables of loaded libraries are given back after the load:
// their whole pages leave the process, and what they held reads the same.
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "embedding/native/relocation_tables.h"

namespace {

struct Table {
    std::uintptr_t start = 0;
    std::size_t size = 0;
};

// The data relocation table of the loaded library whose path holds `name`.
Table relocationTableOf(const char* name) {
    struct Search {
        const char* name;
        Table found;
    } search{name, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            auto* s = static_cast<Search*>(data);
            if (!info->dlpi_name || !std::strstr(info->dlpi_name, s->name)) return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type != PT_DYNAMIC) continue;
                auto* d = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                for (; d->d_tag != DT_NULL; ++d) {
                    if (d->d_tag == DT_RELA)
                        s->found.start = d->d_un.d_ptr >= info->dlpi_addr ? d->d_un.d_ptr
                                                                           : info->dlpi_addr + d->d_un.d_ptr;
                    if (d->d_tag == DT_RELASZ) s->found.size = d->d_un.d_val;
                }
            }
            return 1;
        },
        &search);
    return search.found;
}

// How many of the whole pages inside the table are mapped in the process.
int residentWholePages(const Table& t) {
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    std::uintptr_t first = (t.start + page - 1) & ~(page - 1);
    std::uintptr_t end = (t.start + t.size) & ~(page - 1);
    int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    int resident = 0;
    for (std::uintptr_t p = first; p < end; p += page) {
        std::uint64_t entry = 0;
        if (pread(fd, &entry, sizeof entry, static_cast<off_t>(p / page * sizeof entry)) != sizeof entry) {
            close(fd);
            return -1;
        }
        if (entry >> 63) ++resident;
    }
    close(fd);
    return resident;
}

TEST(RelocationTables, TheirWholePagesLeaveAndTheirContentStays) {
    // GTK's table spans dozens of pages and is resident after its load.
    Table table = relocationTableOf("libgtk-3.so");
    ASSERT_NE(table.start, 0u);
    ASSERT_GT(table.size, 4u * 4096u);
    std::vector<unsigned char> before(table.size);
    std::memcpy(before.data(), reinterpret_cast<const void*>(table.start), table.size);
    ASSERT_GT(residentWholePages(table), 0);

    embedding::releaseRelocationTables();

    EXPECT_EQ(residentWholePages(table), 0);
    // Read again, the pages come back from the file as they were.
    EXPECT_EQ(std::memcmp(before.data(), reinterpret_cast<const void*>(table.start), table.size), 0);
}

TEST(RelocationTables, LibrariesStillWorkAfterward) {
    embedding::releaseRelocationTables();
    // Calls through GLib and GTK, bound before and after the release.
    gchar* text = g_strdup_printf("%s-%d", "quorvane", 21);
    EXPECT_STREQ(text, "quorvane-21");
    g_free(text);
    EXPECT_GE(gtk_get_major_version(), 3u);
}

}  // namespace
