#include "app/views/auth/oauth/oauth_connect_dialog.h"

#include "app/services/auth/oauth/oauth_connect.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "platform/ui/overlay_host.h"

namespace quorvane {

platform::Future<bool> confirmOAuthConnectOverRootWindow(const std::string& clientId, const std::string& returnHost) {
    platform::OverlayHost* host = platform::OverlayHost::root();
    if (!host) return platform::Future<bool>::ready(false);
    CDialog dialog;
    dialog.title = "Connect an app?";
    dialog.content = "\"" + clientId + "\" is asking to connect to your Quorvane account. You will be sent back to " +
                     (returnHost.empty() ? std::string("the app") : returnHost) + ".";
    dialog.type = DialogType::confirmation;
    dialog.confirmLabel = "Continue";
    return dialog.show(*host);
}

void addOAuthConnectDialog(OAuthCompletionHooks& hooks) { hooks.confirm = confirmOAuthConnectOverRootWindow; }

}  // namespace quorvane
