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

std::optional<nlohmann::ordered_json> FollowStore::find(std::string_view id) const {
    for (const auto& f : follows_) {
        if (f.value("id", "") == id) return f;
    }
    return std::nullopt;
}

std::vector<std::string> FollowStore::removeIf(const std::function<bool(const nlohmann::ordered_json&)>& drop) {
    std::vector<std::string> ids;
    std::erase_if(follows_, [&](const nlohmann::ordered_json& f) {
        if (!drop(f)) return false;
        ids.push_back(f.value("id", ""));
        return true;
    });
    return ids;
}

}  // namespace quorvane::devserver
