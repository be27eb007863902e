#include "app/services/auth/session/credential_access.h"

namespace quorvane {

namespace session_credentials {
namespace {
bool latch = false;
}
bool latched() { return latch; }
void setLatch(bool set) { latch = set; }
}  // namespace session_credentials

}  // namespace quorvane
