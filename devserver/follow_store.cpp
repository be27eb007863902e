#include "devserver/follow_store.h"

#include <algorithm>

namespace quorvane::devserver {

void FollowStore::add(nlohmann::ordered_json follow) {
    follows_.push_back(std::move(follow));
}

std::vector<nlohmann::ordered_json> FollowStore::select(
    const std::function<bool(const nlohmann::ordered_json&)>& keep) const {
    std::vector<nlohmann::ordered_json> out;
    for (const auto& f : follows_) {
        if (keep(f)) out.push_back(f);
    }
    return out;
}

void FollowStore::removeInvolving(std::string_view memberId) {
    follows_.erase(std::remove_if(follows_.begin(), follows_.end(),
                                  [&](const nlohmann::ordered_json& f) {
                                      return f.value("followerId", "") == memberId ||
                                             f.value("followingId", "") == memberId;
                                  }),
                   follows_.end());
}

}  // namespace quorvane::devserver
