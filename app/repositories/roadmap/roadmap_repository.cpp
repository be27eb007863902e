#include "app/repositories/roadmap/roadmap_repository.h"

namespace quorvane {

std::string RoadmapVoteResult::toString() const {
    return "RoadmapVoteResult(votes: " + std::to_string(votes) + ", viewerVoted: " + (viewerVoted ? "true" : "false") +
           ")";
}

RoadmapRequestException::RoadmapRequestException(std::optional<int> status, std::optional<std::string> text)
    : std::runtime_error(textFor(status, text)), statusCode(status), message(std::move(text)) {}

RoadmapRequestException::~RoadmapRequestException() = default;

std::string RoadmapRequestException::textFor(const std::optional<int>& status, const std::optional<std::string>& text) {
    if (text && !text->empty()) return *text;
    return "Roadmap request failed (HTTP " + (status ? std::to_string(*status) : std::string("null")) + ")";
}

}  // namespace quorvane
