#pragma once
// The comments of posts, as one part of the store: each a JSON record as
// the client writes it ("id", "postableId", "creatorId", "commentText",
// "commentType", "parentId", "spaceId", "createdAt"), in the order they
// were stored.
#include "devserver/server/store.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::devserver {

struct CommentStore {
    RecordedList<nlohmann::ordered_json> comments;

    void recordChangesIn(UndoLog& undo) { comments.recordChangesIn(undo); }

    int countOf(const std::string& postId) const {
        int n = 0;
        for (const auto& c : comments) n += c.value("postableId", "") == postId ? 1 : 0;
        return n;
    }

    const nlohmann::ordered_json* find(const std::string& id) const {
        for (const auto& c : comments) {
            if (c.value("id", "") == id) return &c;
        }
        return nullptr;
    }

    // The post's comments, oldest first (by "createdAt" as an instant, then
    // in the order they were stored).
    std::vector<nlohmann::ordered_json> ofPost(const std::string& postId) const;
};

// "createdAt" of a record as microseconds since the epoch; 0 when it is not
// an ISO-8601 time.
std::int64_t commentMoment(const nlohmann::ordered_json& comment);

}  // namespace quorvane::devserver
