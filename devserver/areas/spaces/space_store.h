#pragma once
// The spaces the local backend knows, as one part of the store: public
// ones anyone may read, and private ones whose posts go to their members
// only.
#include "devserver/server/store.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quorvane::devserver {

struct StoredSpace {
    std::string id;
    std::string name;
    bool isPrivate = false;
    std::vector<std::string> memberIds;

    bool hasMember(const std::string& memberId) const {
        return std::find(memberIds.begin(), memberIds.end(), memberId) != memberIds.end();
    }
};

struct SpaceStore {
    RecordedList<StoredSpace> spaces;

    void recordChangesIn(UndoLog& undo) { spaces.recordChangesIn(undo); }

    const StoredSpace* find(const std::string& id) const {
        for (const auto& s : spaces) {
            if (s.id == id) return &s;
        }
        return nullptr;
    }
    // A post of that space may be shown to the member: no space, a public
    // one, or a private one the member belongs to.
    bool mayRead(const std::string& spaceId, const std::string& memberId) const {
        if (spaceId.empty()) return true;
        const StoredSpace* s = find(spaceId);
        return s == nullptr || !s->isPrivate || s->hasMember(memberId);
    }
};

}  // namespace quorvane::devserver
