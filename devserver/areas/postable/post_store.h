#pragma once
// The posts the local backend knows, as one part of the store: each post a
// JSON record with at least "id", "ownerId" and "postableType", newest
// first. The posts area seeds and serves them and answers who owns a post;
// other areas (case treatments) refer to posts by id.
#include "devserver/server/store.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorvane::devserver {

struct PostStore {
    RecordedList<nlohmann::ordered_json> posts;
    // Withdrawn posts stay known (410) but are never listed.
    RecordedSet<std::string> deleted;
    // Post id to the spaces it is shared to: {"spaceId", "sharedAt", "sharedBy"}.
    RecordedMap<std::string, std::vector<nlohmann::ordered_json>> shares;
    // Post id to its owner, for cases and articles their owner deleted: the
    // owner may still clear what hung off them (photos, likes, notices).
    RecordedMap<std::string, std::string> removedOwners;
    // Besides its author, who may read an unpublished post: the education
    // area lets a course's graders read the cases submitted to it.
    std::function<bool(const std::string& postId, const std::string& memberId)> reviewerOf;

    void recordChangesIn(UndoLog& undo) {
        posts.recordChangesIn(undo);
        deleted.recordChangesIn(undo);
        shares.recordChangesIn(undo);
        removedOwners.recordChangesIn(undo);
    }

    const nlohmann::ordered_json* find(const std::string& id) const {
        for (const auto& p : posts) {
            if (p.value("id", "") == id) return &p;
        }
        return nullptr;
    }
};

}  // namespace quorvane::devserver
