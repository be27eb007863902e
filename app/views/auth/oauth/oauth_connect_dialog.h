#pragma once
// The member's go-ahead before a captured authorize request of another
// application is replayed after sign-in.
#include <string>

#include "platform/async/future.h"

namespace quorvane {

struct OAuthCompletionHooks;

// "Connect an app?" over the root window's overlay host, naming the client
// and the host it returns to; false without a root host or when dismissed.
platform::Future<bool> confirmOAuthConnectOverRootWindow(const std::string& clientId, const std::string& returnHost);

// Puts the dialog in as the completion's go-ahead.
void addOAuthConnectDialog(OAuthCompletionHooks& hooks);

}  // namespace quorvane
