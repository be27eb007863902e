#pragma once
// The session's long-running services that the root keeps alive while a
// member is signed in, in the order they are subscribed, as a value the
// root container holds (sessionServicesProvider). The production wiring
// fills each slot with its area's provider; an empty slot (its area has not
// arrived) is skipped. A watched service's changes refresh the root; a
// listened one's frequent changes are ignored.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/state/provider.h"

namespace quorvane {

struct SessionService {
    std::string name;
    bool watched = false;
    // Started by the one late read that runs when the member's id was not
    // stored yet at the first build; the credential mirror, the app-opened
    // report and the digest-click wiring wait for the next build instead.
    bool startsOnLateRead = false;
    // Subscribes; `changed` is called on a change of a watched service.
    std::function<platform::ProviderSubscription(platform::ProviderContainer&, std::function<void()> changed)>
        subscribe;
    // Reads it once, which starts it.
    std::function<void(platform::ProviderContainer&)> read;

    bool filled() const { return subscribe && read; }
};

struct SessionServices {
    std::vector<SessionService> slots;

    // The twelve slots, empty, in their order: userCacheSyncProvider,
    // setupOneSignalUserObserversProvider, notificationsControllerProvider,
    // chatControllerProvider, unreadMessagesControllerProvider,
    // realtimeConnectionManagerProvider, grpcChannelWarmupProvider,
    // imessageCredentialSyncProvider, locationPreloaderProvider,
    // appOpenedTrackerProvider, digestClickWiringProvider,
    // dentalSchoolPreloaderProvider.
    static SessionServices emptySlots();
};

// Kept; the empty slots unless overridden at the root.
extern const platform::Provider<std::shared_ptr<const SessionServices>> sessionServicesProvider;

// Fills the slot of that name with `provider`.
template <class P>
void provideSessionService(SessionServices& services, const std::string& name, const P& provider) {
    for (SessionService& s : services.slots) {
        if (s.name != name) continue;
        const bool watched = s.watched;
        s.subscribe = [&provider, watched](platform::ProviderContainer& c, std::function<void()> changed) {
            platform::ProviderSubscription subscription =
                platform::listen(c, provider, [watched, changed](const auto*, const auto&) {
                    if (watched && changed) changed();
                });
            // A watched service is read as well, so one that failed to start
            // says so here (the root logs it and goes on).
            if (watched) {
                try {
                    (void)platform::read(c, provider);
                } catch (...) {
                    subscription.close();
                    throw;
                }
            }
            return subscription;
        };
        s.read = [&provider](platform::ProviderContainer& c) { (void)platform::read(c, provider); };
        return;
    }
}

}  // namespace quorvane
