#include "devserver/areas/home/home_api.h"

#include <set>
#include <string>

#include "devserver/areas/credentials/credentials_api.h"
#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/server/clock.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

HomeApi::HomeApi(AreaContext& context)
    : posts_(context.store.part<PostStore>()),
      follows_(context.store.part<FollowStore>()),
      vaults_(context.store.part<CredentialsStore>()),
      clock_(context.clock ? context.clock : Clock(systemNow)) {}

void HomeApi::addRoutes(Router& router) {
    router.add("GET", "/api/me/this-week", Access::member(), [this](ApiRequest& r) { return thisWeek(r); });
}

ApiReply HomeApi::thisWeek(const ApiRequest& request) const {
    // Records write times as "2024-03-04T15:20:00Z", which sort as text.
    const std::string since = utcTimestamp(clock_() - 7 * 24 * 3600);
    std::set<std::string> mine;
    int posted = 0;
    for (const auto& post : posts_.posts) {
        if (post.value("ownerId", "") != request.memberId) continue;
        if (posts_.deleted.contains(post.value("id", ""))) continue;
        mine.insert(post.value("id", ""));
        if (post.value("createdAt", "") >= since) ++posted;
    }
    const auto likes = follows_.select([&](const nlohmann::ordered_json& f) {
        return f.value("followType", "") == "post" && mine.count(f.value("followingId", "")) > 0 &&
               f.value("followerId", "") != request.memberId;
    });
    // New cases of the members this member follows.
    std::set<std::string> followed;
    for (const auto& f : follows_.select([&](const nlohmann::ordered_json& f) {
             return f.value("followType", "") == "user" && f.value("followerId", "") == request.memberId;
         }))
        followed.insert(f.value("followingId", ""));
    int followedCases = 0;
    for (const auto& post : posts_.posts) {
        if (!followed.contains(post.value("ownerId", ""))) continue;
        if (posts_.deleted.contains(post.value("id", ""))) continue;
        if (post.value("postableType", "case") != "case" || post.value("createdAt", "") < since) continue;
        ++followedCases;
    }
    // The renewal's open items, when the member's vault has a renewal.
    int renewalGaps = 0;
    const auto& vaults = vaults_.vaults.get();
    if (auto it = vaults.find(request.memberId); it != vaults.end() && it->second.required > 0)
        renewalGaps = static_cast<int>(it->second.gaps.size());
    return jsonReply({{"rows", nlohmann::ordered_json::array({{{"id", "posts"}, {"count", posted}},
                                                               {{"id", "likes"}, {"count", likes.size()}},
                                                               {{"id", "ce"}, {"count", renewalGaps}},
                                                               {{"id", "cases"}, {"count", followedCases}}})}});
}

}  // namespace quorvane::devserver
