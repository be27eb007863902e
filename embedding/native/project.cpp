#include "embedding/native/project.h"

#include <glib.h>

namespace embedding {

std::string Project::executableDirectory() {
    GError* error = nullptr;
    gchar* exe = g_file_read_link("/proc/self/exe", &error);
    if (!exe) {
        g_clear_error(&error);
        return {};
    }
    gchar* dir = g_path_get_dirname(exe);
    std::string out = dir;
    g_free(dir);
    g_free(exe);
    return out;
}

std::shared_ptr<Project> Project::create() {
    const std::string dir = executableDirectory();
    const char* base = dir.empty() ? "." : dir.c_str();
    gchar* lib = g_build_filename(base, "lib", "libapp.so", nullptr);
    gchar* data = g_build_filename(base, "data", nullptr);
    auto project = create(lib, data);
    g_free(lib);
    g_free(data);
    return project;
}

std::shared_ptr<Project> Project::create(std::string appLibraryPath, std::string dataPath) {
    return std::shared_ptr<Project>(new Project(std::move(appLibraryPath), std::move(dataPath)));
}

void Project::setEntryPointArguments(const char* const* argv) {
    arguments_.clear();
    if (!argv) return;
    for (const char* const* a = argv; *a; ++a) arguments_.emplace_back(*a);
}

}  // namespace embedding
