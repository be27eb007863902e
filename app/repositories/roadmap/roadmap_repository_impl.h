#pragma once
// The roadmap repository over two REST clients: the public reads go through
// a client without interceptors, so they carry no credentials even for a
// signed-in member; "/roadmap" and the votes go through the authenticated
// client. Nothing is cached or retried here.
#include <nlohmann/json_fwd.hpp>

#include <memory>

#include "app/repositories/roadmap/roadmap_repository.h"

namespace platform {
class ResponseData;
class Vexo;
}  // namespace platform

namespace quorvane {

class RoadmapRepositoryImpl : public RoadmapRepository {
public:
    RoadmapRepositoryImpl(std::shared_ptr<platform::Vexo> authenticated, std::shared_ptr<platform::Vexo> publicClient);

    platform::Future<std::vector<RoadmapItem>> getPublicRoadmap() override;
    platform::Future<std::vector<RoadmapItem>> getRoadmap() override;
    platform::Future<std::vector<ChangelogEntry>> getChangelog() override;
    platform::Future<RoadmapVoteResult> vote(std::string itemId) override;
    platform::Future<RoadmapVoteResult> unvote(std::string itemId) override;

    // The readers of the answers (status 200 and 2xx already checked).
    static std::vector<RoadmapItem> readItems(const platform::ResponseData& body, const std::string& label);
    static std::vector<ChangelogEntry> readEntries(const platform::ResponseData& body);
    static RoadmapVoteResult readVote(const platform::ResponseData& body, bool voting);
    // The message of a failed answer: "error", else "message", else the
    // body's own text; none otherwise.
    static std::optional<std::string> _errorMessageFrom(const platform::ResponseData& body);

private:
    std::shared_ptr<platform::Vexo> authenticated_;
    std::shared_ptr<platform::Vexo> public_;
};

}  // namespace quorvane
