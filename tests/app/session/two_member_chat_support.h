#pragma once
// What the two-member chat tests share: the chat wiring's overrides narrowed
// to the seams and session slots a test runs, each member's room, the
// bearer a request carried, and the follow repository the room list reads.
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/repositories/follow/follow_repository.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/services/grpc/dispatch/grpc_dispatch_providers.h"
#include "tests/app/session/two_member_harness.h"

namespace quorvane::two_member {

// The root's overrides as the production wiring makes them: of the arrived
// areas' the ones in `keep`, and of the session's services the slots named
// in `slots` alone (the others would start work of their own).
inline std::vector<platform::ProviderOverride> chatWiringNarrowedTo(const std::set<const platform::ProviderDefBase*>& keep,
                                                                    const std::set<std::string>& slots) {
    std::vector<platform::ProviderOverride> out;
    for (auto& o : arrivedAreaOverrides()) {
        if (keep.count(o.def)) out.push_back(o);
        if (o.def != &sessionServicesProvider.def()) continue;
        platform::ProviderContainer::Options options;
        options.overrides.push_back(o);
        platform::ProviderContainer wired(std::move(options));
        SessionServices services = *platform::read(wired, sessionServicesProvider);
        std::erase_if(services.slots, [&](const SessionService& s) { return !slots.count(s.name); });
        out.push_back(sessionServicesProvider.overrideWithValue(std::make_shared<const SessionServices>(services)));
    }
    return out;
}

// The room list reads its members through the real follow repository.
inline platform::ProviderOverride followRepositoryAsRead() {
    return followRepositoryProvider.overrideWith([](platform::Ref ref) -> std::shared_ptr<FollowRepository> {
        return std::make_shared<FollowRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)),
                                                      ref.watch(restFallbackProvider));
    });
}

inline std::string roomOf(const std::string& member) { return "room-of-" + member.substr(member.size() - 1); }

inline std::optional<std::string> bearerOf(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    if (header.rfind("Bearer ", 0) != 0) return std::nullopt;
    return header.substr(7);
}

}  // namespace quorvane::two_member
