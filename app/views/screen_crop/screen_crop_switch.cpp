#include "app/views/screen_crop/screen_crop_switch.h"

#include <cctype>
#include <string>

#include "platform/base/ascii.h"
#include "platform/state/providers.h"

#ifndef QUORVANE_SCREEN_CROP
#define QUORVANE_SCREEN_CROP ""
#endif

namespace quorvane {

std::string_view screenCropBuildSetting() { return QUORVANE_SCREEN_CROP; }

bool screenCropEnabledFor(Flavor flavor, std::string_view setting) {
    std::size_t from = 0;
    std::size_t to = setting.size();
    while (from < to && std::isspace(static_cast<unsigned char>(setting[from]))) ++from;
    while (to > from && std::isspace(static_cast<unsigned char>(setting[to - 1]))) --to;
    const std::string value = platform::asciiLower(setting.substr(from, to - from));
    if (value == "true" || value == "1") return true;
    if (value == "false" || value == "0") return false;
    return flavor == Flavor::dev;
}

const platform::Provider<bool> screenCropEnabledProvider("screenCropEnabledProvider", [](platform::Ref) {
    return screenCropEnabledFor(F::appFlavor.value_or(Flavor::dev));
});

}  // namespace quorvane
