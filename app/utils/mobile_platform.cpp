#include "app/utils/mobile_platform.h"

namespace quorvane {

bool isMobilePlatform() { return false; }

}  // namespace quorvane
