#include "app/providers/files/files_enabled.h"

namespace quorvane {

const platform::Provider<bool> filesEnabledProvider("filesEnabledProvider", [](platform::Ref) { return false; });

}  // namespace quorvane
