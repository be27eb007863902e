#pragma once

#include <glib.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace shell {

// GLib's slice allocator (GLib before 2.76) keeps the small blocks it frees
// in caches of its own, which give them back only some 15 s later and only to
// blocks of the same size: GTK's parse of the program's style sheet alone
// left some 5 MB there at start. As newer GLib does, its blocks come from
// malloc, unless the user's G_SLICE says how. GLib takes its setting at its
// first block, which its own initialiser allocates before main, so this runs
// among the executable's pre-initialisers, before any library initialises:
// the C library's environment is not set up yet, hence `envp`.
inline void preferMallocForSlices(char** envp) {
    for (char** e = envp; e && *e; ++e)
        if (std::strncmp(*e, "G_SLICE=", 8) == 0) return;
    // Deprecated with the slice allocator itself; the only way to choose
    // before GLib reads its environment.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    g_slice_set_config(G_SLICE_CONFIG_ALWAYS_MALLOC, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

inline void preinitProcessSettings(int, char**, char** envp) { preferMallocForSlices(envp); }

// Lists preinitProcessSettings() among the pre-initialisers; in an
// executable's own source only (a shared library has none).
#define QUORVANE_PREINIT_PROCESS_SETTINGS                                                          \
    __attribute__((section(".preinit_array"), used)) static void (*quorvanePreinitSettings)(int, char**, \
                                                                                       char**) = \
        &shell::preinitProcessSettings

// The allocator and library settings the program starts with, before GTK or
// any thread runs. Each keeps a setting of the user's own. The benchmarks
// that host the program's views in a process of their own start with them
// too, so that what they measure is what the program runs.
inline void applyProcessSettings() {
    // Every worker thread that allocates would otherwise get a malloc arena
    // of its own (glibc allows eight per core), each keeping its freed
    // memory: the pools' threads held some 9 MB after sign-in. Two arenas
    // serve the UI thread and the short jobs of the workers.
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (!std::getenv("MALLOC_ARENA_MAX") && !(tunables && std::strstr(tunables, "arena_max")))
        mallopt(M_ARENA_MAX, 2);
    // Blocks of 128 KiB and more (answers' bodies, photos on their way to
    // the screen) get pages of their own that go back when freed. Left to
    // itself glibc raises that bound after each such block is freed, and
    // the later ones stay in the heap when freed: some 2 MB after sign-in.
    if (!std::getenv("MALLOC_MMAP_THRESHOLD_") && !(tunables && std::strstr(tunables, "mmap_threshold")))
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Nothing in the program draws with OpenGL. Without this, GDK on X11 sets
    // up GLX to choose its visuals whenever it is the first GTK program on the
    // X server, and keeps it loaded: with Mesa's software driver that is LLVM,
    // some 45 MB.
    g_setenv("GDK_GL", "disable", FALSE);
    // libvips, once the first photo loads it, takes every loadable module of
    // its home's lib/: PDF, ImageMagick, JPEG XL and OpenSlide with theirs,
    // some 6 MB, for formats this program never reads. Its home is the
    // folder of the executable (the bundle), whose lib/ holds none of them;
    // the image module loads the HEIF one itself when a HEIF photo comes.
    if (gchar* exe = g_file_read_link("/proc/self/exe", nullptr)) {
        gchar* bundle = g_path_get_dirname(exe);
        g_setenv("VIPSHOME", bundle, FALSE);
        g_free(bundle);
        g_free(exe);
    }
}

}  // namespace shell
