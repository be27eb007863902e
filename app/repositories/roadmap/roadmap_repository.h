#pragma once
// The roadmap and the changelog as the backend publishes them, and the
// viewer's votes. Every failure is a RoadmapRequestException, except a
// record that cannot be read, which passes on as it is.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/models/roadmap/changelog_entry.h"
#include "app/models/roadmap/roadmap_item.h"
#include "platform/async/future.h"

namespace quorvane {

// The backend's answer to a vote or a withdrawal.
struct RoadmapVoteResult {
    std::int64_t votes = 0;
    bool viewerVoted = false;
    std::string toString() const;
    bool operator==(const RoadmapVoteResult&) const = default;
};

class RoadmapRequestException : public std::runtime_error {
public:
    RoadmapRequestException(std::optional<int> statusCode, std::optional<std::string> message);
    ~RoadmapRequestException() override;

    // None when no answer arrived.
    std::optional<int> statusCode;
    // From the answer's body.
    std::optional<std::string> message;

    // The message when it is not empty, else "Roadmap request failed (HTTP <status>)".
    static std::string textFor(const std::optional<int>& statusCode, const std::optional<std::string>& message);
};

class RoadmapRepository {
public:
    virtual ~RoadmapRepository() = default;
    // The signed-out visitor's roadmap, without credentials.
    virtual platform::Future<std::vector<RoadmapItem>> getPublicRoadmap() = 0;
    // The signed-in viewer's roadmap, whose vote flags are the viewer's.
    virtual platform::Future<std::vector<RoadmapItem>> getRoadmap() = 0;
    // Newest first.
    virtual platform::Future<std::vector<ChangelogEntry>> getChangelog() = 0;
    virtual platform::Future<RoadmapVoteResult> vote(std::string itemId) = 0;
    virtual platform::Future<RoadmapVoteResult> unvote(std::string itemId) = 0;
};

}  // namespace quorvane
