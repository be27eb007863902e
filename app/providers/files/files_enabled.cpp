#include "app/providers/files/files_enabled.h"

#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<bool> filesEnabledProvider("filesEnabledProvider", [](platform::Ref) { return false; });

}  // namespace quorvane
