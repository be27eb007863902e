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
    const std::string value = platform::asciiLower(platform::asciiTrim(setting));
    if (value == "true" || value == "1") return true;
    if (value == "false" || value == "0") return false;
    return flavor == Flavor::dev;
}

const platform::Provider<bool> screenCropEnabledProvider("screenCropEnabledProvider", [](platform::Ref) {
    return screenCropEnabledFor(F::appFlavor.value_or(Flavor::dev));
});

}  // namespace quorvane
