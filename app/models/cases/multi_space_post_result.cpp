#include "app/models/cases/multi_space_post_result.h"

#include <algorithm>

namespace quorvane {

MultiSpacePostResult MultiSpacePostResult::fromResults(std::vector<SpacePostResult> results) {
    MultiSpacePostResult out;
    out.successCount =
        static_cast<int>(std::count_if(results.begin(), results.end(), [](const auto& r) { return r.success; }));
    out.results = std::move(results);
    return out;
}

std::vector<SpacePostResult> MultiSpacePostResult::failures() const {
    std::vector<SpacePostResult> out;
    std::copy_if(results.begin(), results.end(), std::back_inserter(out), [](const auto& r) { return !r.success; });
    return out;
}

}  // namespace quorvane
