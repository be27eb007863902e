// The loader's tables of loaded libraries are given back after the load:
// their whole pages leave the process, what they held reads the same, and
// lookups by name still work.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "embedding/native/loader_tables.h"

namespace {
// Allocations this thread made while counting.
thread_local bool tCounting = false;
thread_local int tAllocations = 0;
}  // namespace

void* operator new(std::size_t size) {
    if (tCounting) ++tAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Table {
    std::uintptr_t start = 0;
    std::size_t size = 0;
};

struct Library {
    std::string path;
    std::uintptr_t base = 0;
};

Library loadedLibrary(const char* name) {
    struct Search {
        const char* name;
        Library found;
    } search{name, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            auto* s = static_cast<Search*>(data);
            if (!info->dlpi_name || !std::strstr(info->dlpi_name, s->name)) return 0;
            s->found = {info->dlpi_name, info->dlpi_addr};
            return 1;
        },
        &search);
    return search.found;
}

// Where a section of a loaded library lies in memory, read from the
// library's file: the sizes come from the file, not from what the code under
// test works out.
Table sectionOf(const Library& library, const char* section) {
    std::ifstream in(library.path, std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < sizeof(ElfW(Ehdr))) return {};
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(file.data());
    const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(file.data() + header->e_shoff);
    const char* names = file.data() + sections[header->e_shstrndx].sh_offset;
    for (int i = 0; i < header->e_shnum; ++i)
        if (std::strcmp(names + sections[i].sh_name, section) == 0)
            return {library.base + sections[i].sh_addr, sections[i].sh_size};
    return {};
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

class LoaderTables : public ::testing::TestWithParam<const char*> {};

TEST_P(LoaderTables, TheirWholePagesLeaveAndTheirContentStays) {
    // GTK's tables span several pages each.
    Library gtk = loadedLibrary("libgtk-3.so");
    ASSERT_FALSE(gtk.path.empty());
    Table table = sectionOf(gtk, GetParam());
    ASSERT_NE(table.start, 0u);
    ASSERT_GT(table.size, 3u * 4096u);
    // Reading the table makes every page of it resident.
    std::vector<unsigned char> before(table.size);
    std::memcpy(before.data(), reinterpret_cast<const void*>(table.start), table.size);
    ASSERT_GT(residentWholePages(table), 0);

    embedding::releaseLoaderTables();

    EXPECT_EQ(residentWholePages(table), 0);
    // Read again, the pages come back from the file as they were.
    EXPECT_EQ(std::memcmp(before.data(), reinterpret_cast<const void*>(table.start), table.size), 0);
}

INSTANTIATE_TEST_SUITE_P(EachTable, LoaderTables,
                         ::testing::Values(".rela.dyn", ".dynsym", ".dynstr", ".gnu.hash", ".gnu.version"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                                 if (*c != '.') name += *c == '_' ? 'x' : *c;
                             return name;
                         });

TEST(LoaderTablesRelease, LibrariesStillWorkAfterward) {
    embedding::releaseLoaderTables();
    // Calls through GLib and GTK, bound before and after the release.
    gchar* text = g_strdup_printf("%s-%d", "quorvane", 21);
    EXPECT_STREQ(text, "quorvane-21");
    g_free(text);
    EXPECT_GE(gtk_get_major_version(), 3u);
}

// The release runs under the loader's lock; an allocator that walks the
// stack to record each allocation (heaptrack) takes that lock as well, so
// an allocation there hung the program at its start.
TEST(LoaderTablesRelease, AllocatesNothingWhileTheLoaderIsLocked) {
    tAllocations = 0;
    tCounting = true;
    embedding::releaseLoaderTables();
    tCounting = false;
    EXPECT_EQ(tAllocations, 0);
}

TEST(LoaderTablesRelease, LookupsByNameReadTheTablesBack) {
    embedding::releaseLoaderTables();
    // A lookup walks the hash, symbol and name tables that just left.
    void* found = dlsym(RTLD_DEFAULT, "gtk_get_minor_version");
    EXPECT_EQ(found, reinterpret_cast<void*>(&gtk_get_minor_version));
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "quorvane_no_such_symbol"), nullptr);
    // So does a library loaded afterwards, bound against those left.
    ASSERT_TRUE(loadedLibrary("libsqlite3.so").path.empty());
    void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Version = int (*)();
    auto version = reinterpret_cast<Version>(dlsym(library, "sqlite3_libversion_number"));
    ASSERT_NE(version, nullptr);
    EXPECT_GE(version(), 3000000);
}

}  // namespace
