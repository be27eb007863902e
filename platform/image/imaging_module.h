#pragma once
// Finds the image module's table: linked into the program (the test world,
// tools and the local backend link the module's code in), else loaded from
// libquorvane_imaging.so beside the library that holds this code, on the
// first call. Until then libvips is not mapped.
#include <string>
#include <utility>
#include <variant>

#include "platform/image/imaging_backend.h"

namespace platform::image {

inline constexpr const char* kImagingModuleName = "libquorvane_imaging.so";

// The process's table, loaded on the first call; null when the module is
// missing or does not load (said once in a developer line).
const ImagingBackend* imagingBackend();

// Where the process's table comes from: the module file the first call
// opens, or empty when the module's code is linked in.
std::string imagingModulePath();

// The table of the module file at `path`, opened now and kept open; null,
// with the reason in `error`, when it does not load or is not the module of
// this build.
const ImagingBackend* openImagingModule(const std::string& path, std::string& error);

// For the calls in front of the table: `call(table)`, or `otherwise`
// without the module.
template <class R, class F>
R withImaging(R otherwise, F call) {
    const ImagingBackend* backend = imagingBackend();
    return backend ? R(call(*backend)) : std::move(otherwise);
}
// The same for calls that throw: a failure, or the module missing, as an
// ImageError (of `kind` for the latter).
template <class F>
auto withImagingOrThrow(ImageError::Kind kind, F call) {
    const ImagingBackend* backend = imagingBackend();
    if (!backend) throw ImageError(kind, "the image module is not available");
    auto result = call(*backend);
    if (auto* failure = std::get_if<ImagingFailure>(&result)) throw ImageError(failure->kind, failure->what);
    return std::get<0>(std::move(result));
}

}  // namespace platform::image
