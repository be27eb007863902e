#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "shell/my_application.h"

int main(int argc, char** argv) {
    // Every worker thread that allocates would otherwise get a malloc arena
    // of its own (glibc allows eight per core), each keeping its freed
    // memory: the pools' threads held some 9 MB after sign-in. Two arenas
    // serve the UI thread and the short jobs of the workers. An arena limit
    // of the user's own (MALLOC_ARENA_MAX, GLIBC_TUNABLES) is kept.
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (!std::getenv("MALLOC_ARENA_MAX") && !(tunables && std::strstr(tunables, "arena_max")))
        mallopt(M_ARENA_MAX, 2);
    // Blocks of 128 KiB and more (answers' bodies, photos on their way to
    // the screen) get pages of their own that go back when freed. Left to
    // itself glibc raises that bound after each such block is freed, and
    // the later ones stay in the heap when freed: some 2 MB after sign-in.
    // A bound of the user's own (MALLOC_MMAP_THRESHOLD_, GLIBC_TUNABLES) is
    // kept.
    if (!std::getenv("MALLOC_MMAP_THRESHOLD_") && !(tunables && std::strstr(tunables, "mmap_threshold")))
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Nothing in the program draws with OpenGL. Without this, GDK on X11 sets
    // up GLX to choose its visuals whenever it is the first GTK program on the
    // X server, and keeps it loaded: with Mesa's software driver that is LLVM,
    // some 45 MB. A GDK_GL setting of the user's own is kept.
    g_setenv("GDK_GL", "disable", FALSE);
    // libvips, once the first photo loads it, takes every loadable module of
    // its home's lib/: PDF, ImageMagick, JPEG XL and OpenSlide with theirs,
    // some 6 MB, for formats this program never reads. Its home is the
    // bundle, whose lib/ holds none of them; the image module loads the HEIF
    // one itself when a HEIF photo comes. Set here, before any thread runs.
    // A VIPSHOME of the user's own is kept.
    if (gchar* exe = g_file_read_link("/proc/self/exe", nullptr)) {
        gchar* bundle = g_path_get_dirname(exe);
        g_setenv("VIPSHOME", bundle, FALSE);
        g_free(bundle);
        g_free(exe);
    }
    MyApplication* app = my_application_new();
    int status = g_application_run(G_APPLICATION(app), argc, argv);
    g_object_unref(app);
    return status;
}
