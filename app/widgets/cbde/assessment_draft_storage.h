#pragma once
// Where the rubric form keeps its drafts; the education draft store is the
// one the app uses.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "platform/async/future.h"

namespace quorvane {

// Where the form keeps its drafts (the education draft store).
class AssessmentDraftStorage {
public:
    virtual ~AssessmentDraftStorage() = default;
    virtual platform::Future<std::optional<nlohmann::ordered_json>> loadDraft(std::string key) = 0;
    virtual platform::Future<void> saveDraft(std::string key, nlohmann::ordered_json response) = 0;
    virtual platform::Future<void> clearDraft(std::string key) = 0;
};

}  // namespace quorvane
