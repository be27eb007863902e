#pragma once
// The posts the local backend knows, as one part of the store: each post a
// JSON record with at least "id", "ownerId" and "postableType". The posts
// area seeds demo cases and answers who owns a post; other areas (case
// treatments) refer to posts by id.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace quorvane::devserver {

struct PostStore {
    std::vector<nlohmann::ordered_json> posts;

    const nlohmann::ordered_json* find(const std::string& id) const {
        for (const auto& p : posts) {
            if (p.value("id", "") == id) return &p;
        }
        return nullptr;
    }
};

}  // namespace quorvane::devserver
