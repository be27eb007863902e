#pragma once
// Puts the features that have arrived into the root's seams, as overrides
// of the root container: each feature wires itself in its own file
// (app/config/di/<feature>_wiring.cpp); this lists them, one line each.
// The start-up passes the overrides to the root container before mounting
// the root.
#include <memory>
#include <vector>

#include "platform/state/provider_container.h"

namespace platform {
class Preferences;
}  // namespace platform

namespace quorvane {

struct LoginHooks;

// What those features put into the root container; the start-up adds them
// to its overrides (tests that wire the features do the same).
std::vector<platform::ProviderOverride> arrivedAreaOverrides();
// The sign-in screens' hooks those features fill (the password reset dialogs).
void addArrivedLoginHooks(LoginHooks& hooks);

// Links in rendered text: those on the product's own web base that name a
// member, a case or people go into the app, the rest to the desktop's browser.
platform::ProviderOverride linkOpenerOverride();

// Tapped push notifications' links go to the container's signed-in router
// while the stored session is signed in, else to the post-sign-in stash of
// `prefs`. Once per process (notifications_wiring.cpp).
void attachNotificationDeepLinkRouterTo(platform::ProviderContainer& container,
                                        std::shared_ptr<platform::Preferences> prefs);
// Photos shared in by other programs: one share-import channel for the
// process over the process-wide drafts; a share opens "/create-case" on the
// container's signed-in router, or says in a snackbar why it cannot. Not
// waited for; once per process (imports_wiring.cpp).
void attachShareImportChannelTo(platform::ProviderContainer& container);
// Push at launch: the device registrar on phone platforms (its taps go to
// the deep-link bus), browser push everywhere; nothing runs on the desktop.
void startPushAtLaunch();

}  // namespace quorvane
