#include "platform/async/loadable_module.h"

#include <dlfcn.h>

namespace platform {

std::string moduleBeside(const void* anchor, const char* fileName) {
    Dl_info info{};
    if (dladdr(anchor, &info) == 0 || !info.dli_fname) return fileName;
    std::string self = info.dli_fname;
    const auto slash = self.rfind('/');
    return slash == std::string::npos ? std::string(fileName) : self.substr(0, slash + 1) + fileName;
}

void* openModuleEntry(const std::string& path, const char* entry, const std::string& what, std::string& error) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = why ? why : "cannot open " + path;
        return nullptr;
    }
    void* function = dlsym(library, entry);
    if (!function) {
        error = path + " is not " + what;
        dlclose(library);
        return nullptr;
    }
    return function;
}

}  // namespace platform
