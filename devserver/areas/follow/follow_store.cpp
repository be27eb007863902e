#include "devserver/areas/follow/follow_store.h"

#include "devserver/server/store.h"

#include <algorithm>
#include <utility>

namespace quorvane::devserver {

bool followSeenBy(const nlohmann::ordered_json& follow, std::string_view memberId) {
    if (follow.value("followType", "") != "referral") return true;
    return !memberId.empty() && (follow.value("followerId", "") == memberId || follow.value("followingId", "") == memberId);
}

void FollowStore::add(nlohmann::ordered_json follow) {
    follows_.push_back(std::move(follow));
    if (undo_) undo_->onUndo([this] { follows_.pop_back(); });
}

std::vector<nlohmann::ordered_json> FollowStore::select(
    const std::function<bool(const nlohmann::ordered_json&)>& keep) const {
    std::vector<nlohmann::ordered_json> out;
    for (const auto& f : follows_) {
        if (keep(f)) out.push_back(f);
    }
    return out;
}

std::vector<nlohmann::ordered_json> FollowStore::removeWhere(
    const std::function<bool(const nlohmann::ordered_json&)>& drop) {
    // Each dropped follow with the place it had.
    std::vector<std::pair<std::size_t, nlohmann::ordered_json>> dropped;
    std::vector<nlohmann::ordered_json> kept;
    kept.reserve(follows_.size());
    for (std::size_t i = 0; i < follows_.size(); ++i) {
        if (drop(follows_[i])) {
            dropped.emplace_back(i, std::move(follows_[i]));
        } else {
            kept.push_back(std::move(follows_[i]));
        }
    }
    follows_ = std::move(kept);
    std::vector<nlohmann::ordered_json> out;
    for (const auto& [place, follow] : dropped) out.push_back(follow);
    if (undo_ && !dropped.empty()) {
        undo_->onUndo([this, dropped = std::move(dropped)] {
            for (const auto& [place, follow] : dropped)
                follows_.insert(follows_.begin() + static_cast<std::ptrdiff_t>(place), follow);
        });
    }
    return out;
}

void FollowStore::removeInvolving(std::string_view memberId) {
    removeWhere([&](const nlohmann::ordered_json& f) {
        return f.value("followerId", "") == memberId || f.value("followingId", "") == memberId;
    });
}

std::optional<nlohmann::ordered_json> FollowStore::find(std::string_view id) const {
    for (const auto& f : follows_) {
        if (f.value("id", "") == id) return f;
    }
    return std::nullopt;
}

std::vector<std::string> FollowStore::removeIf(const std::function<bool(const nlohmann::ordered_json&)>& drop) {
    std::vector<std::string> ids;
    for (const auto& f : removeWhere(drop)) ids.push_back(f.value("id", ""));
    return ids;
}

}  // namespace quorvane::devserver
