#pragma once
// The comments of posts, as one part of the store: each a JSON record with
// "id", "postableId", "creatorId", "commentText" and "createdAt".
#include "devserver/server/store.h"

#include <nlohmann/json.hpp>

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
};

}  // namespace quorvane::devserver
