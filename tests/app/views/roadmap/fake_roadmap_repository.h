#pragma once
// A roadmap repository whose answers the test gives, one call at a time.
#include <deque>
#include <string>
#include <vector>

#include "app/repositories/roadmap/roadmap_repository.h"

namespace quorvane::roadmaptest {

class FakeRoadmapRepository : public RoadmapRepository {
public:
    struct VoteCall {
        std::string itemId;
        bool voting;
        platform::Promise<RoadmapVoteResult> answer;
    };

    std::vector<RoadmapItem> publicItems;
    std::vector<RoadmapItem> memberItems;
    std::vector<ChangelogEntry> entries;
    std::exception_ptr roadmapFailure;
    std::exception_ptr changelogFailure;
    // While set, reads wait for the test to answer them.
    bool holdReads = false;
    std::deque<platform::Promise<std::vector<RoadmapItem>>> heldRoadmapReads;
    std::deque<platform::Promise<std::vector<ChangelogEntry>>> heldChangelogReads;
    std::vector<std::string> reads;
    std::deque<VoteCall> votes;

    platform::Future<std::vector<RoadmapItem>> getPublicRoadmap() override { return items("public", publicItems); }
    platform::Future<std::vector<RoadmapItem>> getRoadmap() override { return items("member", memberItems); }
    platform::Future<std::vector<ChangelogEntry>> getChangelog() override {
        reads.push_back("changelog");
        if (holdReads) {
            heldChangelogReads.emplace_back();
            return heldChangelogReads.back().future();
        }
        if (changelogFailure) return platform::Future<std::vector<ChangelogEntry>>::failed(changelogFailure);
        return platform::makeReadyFuture(entries);
    }
    platform::Future<RoadmapVoteResult> vote(std::string itemId) override { return call(std::move(itemId), true); }
    platform::Future<RoadmapVoteResult> unvote(std::string itemId) override { return call(std::move(itemId), false); }

    // Answers the oldest vote call that is still open.
    void answerVote(std::int64_t count, bool voted) {
        auto call = std::move(votes.front());
        votes.pop_front();
        call.answer.setValue(RoadmapVoteResult{count, voted});
    }
    void failVote(std::exception_ptr error) {
        auto call = std::move(votes.front());
        votes.pop_front();
        call.answer.setError(error);
    }

private:
    platform::Future<std::vector<RoadmapItem>> items(const char* which, const std::vector<RoadmapItem>& list) {
        reads.push_back(which);
        if (holdReads) {
            heldRoadmapReads.emplace_back();
            return heldRoadmapReads.back().future();
        }
        if (roadmapFailure) return platform::Future<std::vector<RoadmapItem>>::failed(roadmapFailure);
        return platform::makeReadyFuture(list);
    }
    platform::Future<RoadmapVoteResult> call(std::string itemId, bool voting) {
        votes.push_back(VoteCall{std::move(itemId), voting, {}});
        return votes.back().answer.future();
    }
};

inline RoadmapItem item(std::string id, RoadmapKind kind, RoadmapStage stage, std::int64_t votes = 0,
                        bool voted = false, std::int64_t order = 0) {
    RoadmapItem i;
    i.id = id;
    i.title = "Title " + id;
    i.kind = kind;
    i.stage = stage;
    i.votes = votes;
    i.viewerVoted = voted;
    i.sortOrder = order;
    return i;
}

inline ChangelogEntry entry(int year, int month, int day, std::string summary = "A change",
                            std::vector<std::string> platforms = {}) {
    ChangelogEntry e;
    e.date = platform::DateTime::utc(year, month, day);
    e.items.push_back(ChangelogItem{std::move(summary), std::move(platforms)});
    return e;
}

}  // namespace quorvane::roadmaptest
