// Completing a captured authorize request after sign-in.
#include <gtkmm/widget.h>

#include "app/api/api_config.h"
#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/services/auth/oauth/oauth_connect.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/async/best_effort.h"
#include "platform/prefs/preferences.h"
#include "platform/router/router.h"
#include "platform/router/uri.h"
#include "platform/state/providers.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

using platform::Future;

namespace {

// Without a screen to ask on, no client is connected.
Future<bool> refuseWithoutAScreen(const std::string&, const std::string&) { return Future<bool>::ready(false); }

void noteOnRootHost(const std::string& message) {
    platform::SnackbarHost* host = platform::SnackbarHost::root();
    if (!host) return;
    platform::SnackbarOptions options;
    options.message = message;
    options.duration = std::chrono::seconds(5);
    host->showSnackbar(std::move(options));
}

const char* messageFor(OAuthResumeStatus status) {
    switch (status) {
        case OAuthResumeStatus::consentUnavailable:
            return kOAuthConsentUnavailableMessage;
        case OAuthResumeStatus::refused:
            return kOAuthRefusedMessage;
        case OAuthResumeStatus::notSignedIn:
            return kOAuthNotSignedInMessage;
        default:
            return kOAuthFailedMessage;
    }
}

}  // namespace

OAuthCompletionHooks OAuthCompletionHooks::defaults() {
    OAuthCompletionHooks hooks;
    hooks.confirm = refuseWithoutAScreen;
    hooks.notify = noteOnRootHost;
    hooks.launch = launchInBrowser;
    return hooks;
}

const platform::Provider<OAuthCompletionHooks> oauthCompletionHooksProvider(
    "oauthCompletionHooksProvider", [](platform::Ref) { return OAuthCompletionHooks::defaults(); },
    platform::Lifetime::kept);

Future<void> completePendingOAuthAuthorize(platform::ProviderContainer& container) {
    // Taken before any wait: two completions cannot both replay it.
    std::optional<OAuthAuthorizeRequest> request = PendingOAuthAuthorize::take();
    if (!request) co_return;
    std::optional<std::string> bearer;
    std::shared_ptr<platform::Vexo> sso;
    OAuthCompletionHooks hooks;
    try {
        auto prefs = platform::read(container, sharedPreferencesProvider);
        if (prefs) bearer = currentBearer(*prefs);
        const ApiConfig config = platform::read(container, apiConfigProvider);
        sso = platform::read(container, vexoInstanceProvider(config.ssoBaseUrl()));
        hooks = platform::read(container, oauthCompletionHooksProvider);
    } catch (...) {
        co_return;
    }
    if (!bearer || bearer->empty() || !sso) co_return;
    // The member says yes to this client first: a link alone does not
    // connect an app to whoever signs in.
    const std::string returnHost = hostOfAuthority(platform::Uri::parse(request->redirectUri).authority());
    if (hooks.confirm) {
        Future<bool> asked = hooks.confirm(request->clientId, returnHost);
        const bool go = co_await std::move(asked);
        if (!go) co_return;
    }
    platform::bestEffort("oauth breadcrumb",
                         [] { SentryService::instance().captureUIEvent("OAuthAuthorizeResumed"); });
    OAuthAuthorizeResumer resumer(sso, hooks.launch);
    Future<OAuthResumeResult> resumed = resumer.resume(*request, *bearer);
    OAuthResumeResult result = co_await std::move(resumed);
    if (result.status == OAuthResumeStatus::completed) co_return;
    if (result.status == OAuthResumeStatus::consentRequired && result.challenge) {
        PendingOAuthConsent::set(std::move(*result.challenge));
        if (hooks.openConsentPage) hooks.openConsentPage(container);
        co_return;
    }
    if (hooks.notify) hooks.notify(messageFor(result.status));
}

}  // namespace quorvane
