#pragma once
// The reads the school dashboards watch, keyed by school, filters or
// student, each one request of the dashboards' client per instance and
// dropped when no screen watches it; and whether the signed-in member
// teaches in a school. Writes go to the client directly and invalidate
// what they made stale.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/cbde/dean_view_models.h"
#include "app/models/cbde/school_overview.h"
#include "app/models/space/space_model.h"
#include "app/repositories/cbde/cbde_dean_api.h"
#include "platform/state/provider_types.h"

namespace quorvane {

struct CohortProgressKey {
    std::string schoolId;
    std::optional<std::string> courseId;
    std::optional<int> graduationYear;
    DeanPivot pivot = DeanPivot::category;
    auto operator<=>(const CohortProgressKey&) const = default;
};
std::string toProviderArgText(const CohortProgressKey& key);

struct StudentRecordKey {
    std::string schoolId;
    std::string studentId;
    bool includeComments = false;
    auto operator<=>(const StudentRecordKey&) const = default;
};
std::string toProviderArgText(const StudentRecordKey& key);

// Whether any of the member's spaces is a course of the school that the
// member owns or administers.
bool isFacultyOfSchool(const std::vector<SpaceModel>& memberSpaces, const std::string& schoolId);

// What a member reads of a refused write: the service's own sentence, or
// the connection text when no answer came, or `fallback` for a text that
// reads like a stack trace or a status line.
std::string deanRefusalText(int status, const std::string& error, std::string_view fallback);

// Kept for the container's life.
extern const platform::Provider<std::shared_ptr<CbdeDeanApi>> cbdeDeanApiProvider;

extern const platform::FutureProviderFamily<CohortProgress, CohortProgressKey> cohortProgressProvider;
extern const platform::FutureProviderFamily<CompetencyFramework, std::string> competencyFrameworkProvider;
extern const platform::FutureProviderFamily<StudentCompetencyRecord, StudentRecordKey> studentCompetencyRecordProvider;
// True when the member owns or administers one of the school's courses.
extern const platform::FutureProviderFamily<bool, std::string> isFacultyOfSchoolProvider;
extern const platform::FutureProviderFamily<SchoolOverview, std::string> schoolOverviewProvider;

}  // namespace quorvane
