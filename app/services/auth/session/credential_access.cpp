#include "app/services/auth/session/credential_access.h"

namespace quorvane {

namespace {
bool latch = false;
}

bool displacedSessionLatched() { return latch; }
void setDisplacedSessionLatch(bool set) { latch = set; }

}  // namespace quorvane
