#include "app/views/jobs/jobs_paths.h"

#include <utility>
#include <vector>

#include "platform/router/uri.h"

namespace quorvane {
namespace {

std::string formComponent(const std::string& text) {
    const std::string encoded = platform::encodeComponent(text);
    std::string out;
    out.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded.compare(i, 3, "%20") == 0) {
            out += '+';
            i += 2;
        } else {
            out += encoded[i];
        }
    }
    return out;
}

std::string withQuery(std::string path, const std::vector<std::pair<const char*, std::optional<std::string>>>& pairs) {
    char sep = '?';
    for (const auto& [key, value] : pairs) {
        if (!value) continue;
        path += sep;
        path += key;
        path += '=';
        path += formComponent(*value);
        sep = '&';
    }
    return path;
}

}  // namespace

std::string JobsPaths::browse(bool canPost, const std::optional<std::string>& spaceId,
                              const std::optional<std::string>& spaceName) {
    return withQuery("/jobs", {{"spaceId", spaceId},
                               {"spaceName", spaceName},
                               {"canPost", canPost ? std::optional<std::string>("true") : std::nullopt}});
}

std::string JobsPaths::create(const std::optional<std::string>& spaceId, const std::optional<std::string>& spaceName) {
    return withQuery("/jobs/new", {{"spaceId", spaceId}, {"spaceName", spaceName}});
}

std::string JobsPaths::detail(const std::string& jobId) { return "/jobs/" + platform::encodeComponent(jobId); }

std::string JobsPaths::edit(const std::string& jobId) { return detail(jobId) + "/edit"; }

}  // namespace quorvane
