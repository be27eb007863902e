#include "devserver/areas/referrals/referrals_api.h"

#include "devserver/areas/user/contact_privacy.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

using Json = nlohmann::ordered_json;

ReferralsApi::ReferralsApi(AreaContext& context)
    : members_(context.store.part<MemberStore>()), follows_(context.store.part<FollowStore>()) {}

// The demo member refers to two colleagues and is referred to by one
// follower; nobody else has a network.
void ReferralsApi::seed(const SeedOptions&) {
    const std::pair<const char*, const char*> edges[] = {
        {"dana-reyes", "marcus-chen"}, {"dana-reyes", "priya-natarajan"}, {"helen-brooks", "dana-reyes"}};
    referrals_.clear();
    for (const auto& [from, to] : edges)
        referrals_.emplace_back(seededMemberId(members_, from), seededMemberId(members_, to));
}

void ReferralsApi::addRoutes(Router& router) {
    router.add("GET", "/users/me/referrals", Access::member(), [this](ApiRequest& r) { return mine(r); });
}

Json ReferralsApi::personOf(const std::string& id, const ApiRequest& request) const {
    const auto record = members_.record(id);
    if (!record) return Json();
    const Json shown = visibleRecord(*record, Viewer{request.memberId, members_.isAdmin(request.memberId)}, follows_);
    Json person{{"id", id}};
    for (const char* key : {"firstName", "lastName", "position", "displaySpecialty", "credential", "city", "state", "photo"})
        if (shown.contains(key)) person[key] = shown[key];
    return person;
}

ApiReply ReferralsApi::mine(const ApiRequest& request) const {
    Json referTo = Json::array();
    Json referredBy = Json::array();
    for (const auto& [from, to] : referrals_) {
        if (from == request.memberId)
            if (Json p = personOf(to, request); !p.is_null()) referTo.push_back(std::move(p));
        if (to == request.memberId)
            if (Json p = personOf(from, request); !p.is_null()) referredBy.push_back(std::move(p));
    }
    if (referTo.empty() && referredBy.empty()) return notFound("You have no referral network.");
    return jsonReply(Json{{"referTo", referTo}, {"referredBy", referredBy}});
}

}  // namespace quorvane::devserver
