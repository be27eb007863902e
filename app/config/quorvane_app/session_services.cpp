#include "app/config/quorvane_app/session_services.h"
#include "platform/state/providers.h"

namespace quorvane {

SessionServices SessionServices::emptySlots() {
    struct Slot {
        const char* name;
        bool watched;
        bool startsOnLateRead;
    };
    const std::vector<Slot> slots = {
        {"userCacheSyncProvider", true, true},
        {"setupOneSignalUserObserversProvider", true, true},
        {"notificationsControllerProvider", false, true},
        {"chatControllerProvider", false, true},
        {"unreadMessagesControllerProvider", false, true},
        {"realtimeConnectionManagerProvider", false, true},
        {"grpcChannelWarmupProvider", false, true},
        {"imessageCredentialSyncProvider", false, false},
        {"locationPreloaderProvider", true, true},
        {"appOpenedTrackerProvider", true, false},
        {"digestClickWiringProvider", true, false},
        {"dentalSchoolPreloaderProvider", true, true},
    };
    SessionServices out;
    for (const Slot& slot : slots) {
        SessionService s;
        s.name = slot.name;
        s.watched = slot.watched;
        s.startsOnLateRead = slot.startsOnLateRead;
        out.slots.push_back(std::move(s));
    }
    return out;
}

const platform::Provider<std::shared_ptr<const SessionServices>> sessionServicesProvider(
    "sessionServicesProvider",
    [](platform::Ref) { return std::make_shared<const SessionServices>(SessionServices::emptySlots()); },
    platform::Lifetime::kept);

}  // namespace quorvane
