#include "app/views/auth/login/login_hooks.h"

#include "embedding/app/clients/url_launcher_client.h"
#include "platform/state/providers.h"

#ifndef QUORVANE_TERMS_URL
#define QUORVANE_TERMS_URL "https://quorvane.com/terms"
#endif
#ifndef QUORVANE_PRIVACY_URL
#define QUORVANE_PRIVACY_URL "https://quorvane.com/privacy"
#endif

namespace quorvane {

LoginHooks LoginHooks::defaults() {
    LoginHooks hooks;
    hooks.openExternal = [](const std::string& url) { embedding::UrlLauncherClient().launch(url).ignore(); };
    return hooks;
}

const platform::Provider<LoginHooks> loginHooksProvider("loginHooksProvider",
                                                        [](platform::Ref) { return LoginHooks::defaults(); },
                                                        platform::Lifetime::kept);

const char* termsOfServiceUrl() { return QUORVANE_TERMS_URL; }
const char* privacyPolicyUrl() { return QUORVANE_PRIVACY_URL; }

}  // namespace quorvane
