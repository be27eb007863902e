#pragma once
// The route table: the credential vault: the vault, a credential, its editor, and the CE
// The records it builds pages for are in records/credentials.h.
#include <vector>

#include "app/config/router/records/credentials.h"
#include "platform/router/route.h"

namespace quorvane {

std::vector<platform::GoRoute> credentialVaultRoutes();

}  // namespace quorvane
