#include "platform/image/imaging_module.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/async/developer_lines.h"

// Defined when the module's code is linked into this program; a weak
// reference pulls nothing in, so the application library stays without it.
extern "C" __attribute__((weak)) const platform::image::ImagingBackend* quorvane_imaging_backend();

namespace platform::image {

std::string imagingModulePath() {
    if (quorvane_imaging_backend) return {};
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&imagingModulePath), &info) == 0 || !info.dli_fname) return kImagingModuleName;
    std::string self = info.dli_fname;
    const auto slash = self.rfind('/');
    return slash == std::string::npos ? std::string(kImagingModuleName)
                                      : self.substr(0, slash + 1) + kImagingModuleName;
}

const ImagingBackend* openImagingModule(const std::string& path, std::string& error) {
    // Local: the module's libvips symbols never stand in for anyone else's.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = why ? why : "cannot open " + path;
        return nullptr;
    }
    using Entry = const ImagingBackend* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(library, "quorvane_imaging_backend"));
    if (!entry) {
        error = path + " is not the image module";
        dlclose(library);
        return nullptr;
    }
    // Kept for the life of the process once its entry ran: libvips has
    // registered its types with GObject by then, and they cannot go.
    const ImagingBackend* backend = entry();
    if (!backend || backend->version != kImagingBackendVersion || backend->size != sizeof(ImagingBackend)) {
        error = path + " is not the image module of this build";
        return nullptr;
    }
    return backend;
}

const ImagingBackend* imagingBackend() {
    static const ImagingBackend* backend = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        if (quorvane_imaging_backend) {
            backend = quorvane_imaging_backend();
            return;
        }
        std::string error;
        backend = openImagingModule(imagingModulePath(), error);
        if (!backend) DeveloperLines::write("[image] the image module did not load: " + error);
    });
    return backend;
}

}  // namespace platform::image
