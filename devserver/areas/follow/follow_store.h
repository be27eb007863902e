#pragma once
// Follows between members, and pending connect requests, in memory. Each is
// a follow record as the client reads it ({"id", "followerId",
// "followingId", "followType"}). The server's request lock guards it.
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::devserver {

class UndoLog;

// A referral link is its two members' own: nobody else reads it.
bool followSeenBy(const nlohmann::ordered_json& follow, std::string_view memberId);

// Records its changes in the store's undo log (store.h).
class FollowStore {
public:
    void recordChangesIn(UndoLog& undo) { undo_ = &undo; }

    void add(nlohmann::ordered_json follow);
    // The follows `keep` accepts, in the order they were added.
    std::vector<nlohmann::ordered_json> select(const std::function<bool(const nlohmann::ordered_json&)>& keep) const;
    // Drops every follow from or to the member.
    void removeInvolving(std::string_view memberId);
    std::optional<nlohmann::ordered_json> find(std::string_view id) const;
    // Drops the follows `drop` accepts; answers their ids.
    std::vector<std::string> removeIf(const std::function<bool(const nlohmann::ordered_json&)>& drop);

private:
    // Drops the follows `drop` accepts; a failed write puts them back where they were.
    std::vector<nlohmann::ordered_json> removeWhere(const std::function<bool(const nlohmann::ordered_json&)>& drop);

    UndoLog* undo_ = nullptr;
    std::vector<nlohmann::ordered_json> follows_;
};

}  // namespace quorvane::devserver
