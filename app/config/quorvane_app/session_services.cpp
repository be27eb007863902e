#include "app/config/quorvane_app/session_services.h"

namespace quorvane {

namespace {

std::vector<SessionService> emptySlots() {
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
    std::vector<SessionService> out;
    for (const Slot& slot : slots) {
        SessionService s;
        s.name = slot.name;
        s.watched = slot.watched;
        s.startsOnLateRead = slot.startsOnLateRead;
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace

std::vector<SessionService>& sessionServices() {
    static std::vector<SessionService> services = emptySlots();
    return services;
}

void resetSessionServicesForTest() { sessionServices() = emptySlots(); }

}  // namespace quorvane
