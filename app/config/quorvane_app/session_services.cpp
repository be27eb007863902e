#include "app/config/quorvane_app/session_services.h"

namespace quorvane {

namespace {

std::vector<SessionService> emptySlots() {
    const std::vector<std::pair<const char*, bool>> slots = {
        {"userCacheSyncProvider", true},
        {"setupOneSignalUserObserversProvider", true},
        {"notificationsControllerProvider", false},
        {"chatControllerProvider", false},
        {"unreadMessagesControllerProvider", false},
        {"realtimeConnectionManagerProvider", false},
        {"grpcChannelWarmupProvider", false},
        {"imessageCredentialSyncProvider", false},
        {"locationPreloaderProvider", true},
        {"appOpenedTrackerProvider", true},
        {"digestClickWiringProvider", true},
        {"dentalSchoolPreloaderProvider", true},
    };
    std::vector<SessionService> out;
    for (const auto& [name, watched] : slots) {
        SessionService s;
        s.name = name;
        s.watched = watched;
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
