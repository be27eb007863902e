#include "app/config/imaging/drop_image_downscale_config.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {
constexpr bool kDropImageDownscaleEnabled = false;
}

const platform::Provider<bool> dropImageDownscaleEnabledProvider("dropImageDownscaleEnabledProvider",
                                                                 [](platform::Ref) { return kDropImageDownscaleEnabled; });

}  // namespace quorvane
