#include "app/config/auth/emailed_credential_redemption.h"

#include "platform/async/best_effort.h"
#include "platform/prefs/preferences.h"

namespace quorvane {

platform::Future<void> completeEmailedCredentialRedemption(platform::Preferences& preferences) {
    // Both writes change the in-memory view at once; a failure to persist
    // them only means the carousel may show once more.
    platform::Future<bool> first = preferences.setBool("IS_FIRST_TIME", false);
    platform::Future<bool> stash = preferences.remove("DEEP_LINK_INTENDED_ROUTE");
    platform::Future<void> firstWritten = platform::settled(first, "first-run flag write");
    co_await std::move(firstWritten);
    platform::Future<void> stashRemoved = platform::settled(stash, "intended route removal");
    co_await std::move(stashRemoved);
}

}  // namespace quorvane
