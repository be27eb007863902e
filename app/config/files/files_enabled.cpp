#include "app/config/files/files_enabled.h"

#include "app/utils/unicode_text.h"
#include "platform/state/providers.h"

#ifndef QUORVANE_FILES_ENABLED
#define QUORVANE_FILES_ENABLED ""
#endif

namespace quorvane {

bool filesEnabledFrom(std::string_view setting, std::optional<Flavor> flavor) {
    const std::string v = text::toLower(text::trim(setting));
    if (v.empty()) return flavor == Flavor::dev;
    return v == "true";
}

const platform::Provider<bool> filesEnabledProvider(
    "filesEnabledProvider", [](platform::Ref) { return filesEnabledFrom(QUORVANE_FILES_ENABLED, F::appFlavor); });

}  // namespace quorvane
