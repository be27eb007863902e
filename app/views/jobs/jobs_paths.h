#pragma once
// Where the job board's pages are. Query values are written as a form
// query (a blank as "+"), a listing's id as one encoded path segment, so an
// id holding "/" or "?" stays inside its own page.
#include <optional>
#include <string>

namespace quorvane {

struct JobsPaths {
    // "/jobs" with "spaceId", "spaceName" and, when the member may post,
    // "canPost=true", in that order; each only when given.
    static std::string browse(bool canPost = false, const std::optional<std::string>& spaceId = std::nullopt,
                              const std::optional<std::string>& spaceName = std::nullopt);
    static std::string create(const std::optional<std::string>& spaceId = std::nullopt,
                              const std::optional<std::string>& spaceName = std::nullopt);
    static std::string detail(const std::string& jobId);
    static std::string edit(const std::string& jobId);
    static std::string mine() { return "/jobs/mine"; }
};

}  // namespace quorvane
