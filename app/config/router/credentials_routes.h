#pragma once
// The route table: the credential vault: the vault, a credential, its editor, and the CE
// The records it builds pages for are in records/credentials.h.
#include <functional>
#include <string>
#include <vector>

#include "app/config/router/records/credentials.h"
#include "platform/router/route.h"

namespace Gtk {
class Widget;
}

namespace quorvane {

std::vector<platform::GoRoute> credentialVaultRoutes();

// The edit route's page: loads the credential through the vault form loads,
// then builds the page for it (with a spinner, then an error and Retry);
// a page with its own bar hides the loader's.
Gtk::Widget* credentialEditLoader(platform::RouteContext& ctx, const std::string& credentialId,
                                  std::function<Gtk::Widget*(const VaultCredential&)> build, bool builtHasItsBar);

}  // namespace quorvane
