#pragma once
// The polls of spaces, as one part of the store: each poll with its
// options and every member's vote. A poll is also a post of kind "poll" in
// the posts' part (same id), which carries it into the space's feed; the
// feeds ask `answerFor` for the poll as the reading member sees it.
#include "devserver/server/store.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::devserver {

struct StoredPollOption {
    std::string id;
    int position = 0;
    std::optional<std::string> label;
    std::optional<std::string> photoId;
};

struct StoredPoll {
    std::string id;
    std::string spaceId;
    std::string createdBy;
    std::int64_t createdAt = 0;
    std::string question;
    std::vector<StoredPollOption> options;
    bool allowsMultiple = false;
    std::string resultsVisibility = "after_vote";
    bool isAnonymous = false;
    std::optional<std::int64_t> closesAt;
    std::optional<std::int64_t> closedAt;
    // Member id to the options they voted for, in the order given.
    std::map<std::string, std::vector<std::string>> votes;
    // Members in the order they first voted.
    std::vector<std::string> voterOrder;
};

struct PollStore {
    RecordedMap<std::string, StoredPoll> polls;

    void recordChangesIn(UndoLog& undo) { polls.recordChangesIn(undo); }

    // The poll as `memberId` may see it, or none when there is no such
    // poll; set by the polls area.
    std::function<std::optional<nlohmann::ordered_json>(const std::string& pollId, const std::string& memberId)>
        answerFor;
};

}  // namespace quorvane::devserver
