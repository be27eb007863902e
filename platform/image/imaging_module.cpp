#include "platform/image/imaging_module.h"

#include <mutex>

#include "platform/async/developer_lines.h"
#include "platform/async/loadable_module.h"

// Defined when the module's code is linked into this program; a weak
// reference pulls nothing in, so the application library stays without it.
extern "C" __attribute__((weak)) const platform::image::ImagingBackend* quorvane_imaging_backend();

namespace platform::image {

std::string imagingModulePath() {
    if (quorvane_imaging_backend) return {};
    return moduleBeside(reinterpret_cast<const void*>(&imagingModulePath), kImagingModuleName);
}

// Kept for the life of the process once its entry ran: libvips has
// registered its types with GObject by then, and they cannot go.
const ImagingBackend* openImagingModule(const std::string& path, std::string& error) {
    return openModuleTable<ImagingBackend>(path, "quorvane_imaging_backend", "the image module",
                                           kImagingBackendVersion, error);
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
