#pragma once
// One page of a student's cases inside a course space.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "app/models/cases/case_model.h"
#include "platform/time/clock.h"

namespace quorvane {

struct StudentPortfolioResult {
    std::string spaceId;
    std::string userId;
    std::string memberRole = "member";
    std::vector<CaseModel> cases;
    std::int64_t total = 0;
    std::int64_t limit = 20;
    std::int64_t offset = 0;

    // A value of the wrong type, or a case that cannot be read, throws.
    static StudentPortfolioResult fromJson(const nlohmann::ordered_json& json,
                                           const platform::Clock& clock = platform::Clock::system());

    friend bool operator==(const StudentPortfolioResult& a, const StudentPortfolioResult& b);
};

}  // namespace quorvane
