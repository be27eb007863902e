#include "app/views/cbde/dean/dean_providers.h"

#include <utility>
#include <vector>

#include "app/api/vexo_instance.h"
#include "app/core/errors/user_message.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/spaces/utils/space_tree_providers.h"
#include "platform/state/providers.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;
using platform::Ref;

std::string deanRefusalText(int status, const std::string& error, std::string_view fallback) {
    if (status == 0) return std::string(kConnectionText);
    if (looksTechnical(error)) return std::string(fallback);
    return error;
}

namespace {

std::shared_ptr<CbdeDeanApi> dean(const Ref& ref) { return ref.watch(cbdeDeanApiProvider); }

Future<bool> teachesIn(Ref ref, std::string member, std::string schoolId) {
    auto pending = ref.watchFuture(userSpacesProvider(member));
    const std::vector<SpaceModel> spaces = co_await std::move(pending);
    co_return isFacultyOfSchool(spaces, schoolId);
}

std::string quoted(const std::optional<std::string>& text) { return text ? "\"" + *text + "\"" : "null"; }

}  // namespace

bool isFacultyOfSchool(const std::vector<SpaceModel>& memberSpaces, const std::string& schoolId) {
    for (const SpaceModel& s : memberSpaces) {
        if (s.parentSpaceId != schoolId || s.subspaceKind != SubspaceKind::course) continue;
        if (s.currentUserRole == SpaceRole::owner || s.currentUserRole == SpaceRole::admin) return true;
    }
    return false;
}

std::string toProviderArgText(const CohortProgressKey& key) {
    return "\"" + key.schoolId + "\", courseId: " + quoted(key.courseId) +
           ", graduationYear: " + (key.graduationYear ? std::to_string(*key.graduationYear) : "null") +
           ", pivot: " + deanPivotWire(key.pivot);
}

std::string toProviderArgText(const StudentRecordKey& key) {
    return "\"" + key.schoolId + "\", studentId: \"" + key.studentId +
           "\", includeComments: " + (key.includeComments ? "true" : "false");
}

const platform::Provider<std::shared_ptr<CbdeDeanApi>> cbdeDeanApiProvider(
    "cbdeDeanApiProvider",
    [](Ref ref) { return std::make_shared<CbdeDeanApi>(ref.notifier(vexoInstanceProvider(std::nullopt))); },
    platform::Lifetime::kept);

const platform::FutureProviderFamily<CohortProgress, CohortProgressKey> cohortProgressProvider(
    "cohortProgressProvider", [](Ref ref, CohortProgressKey key) {
        return dean(ref)->getCohortProgress(key.schoolId, key.courseId, key.graduationYear, key.pivot);
    });

const platform::FutureProviderFamily<CompetencyFramework, std::string> competencyFrameworkProvider(
    "competencyFrameworkProvider", [](Ref ref, std::string schoolId) { return dean(ref)->getFramework(schoolId); });

const platform::FutureProviderFamily<StudentCompetencyRecord, StudentRecordKey> studentCompetencyRecordProvider(
    "studentCompetencyRecordProvider", [](Ref ref, StudentRecordKey key) {
        return dean(ref)->getCompetencyRecord(key.schoolId, key.studentId, key.includeComments);
    });

const platform::FutureProviderFamily<bool, std::string> isFacultyOfSchoolProvider(
    "isFacultyOfSchoolProvider", [](Ref ref, std::string schoolId) -> Future<bool> {
        const std::optional<std::string> member = ref.watch(currentUserIdProvider);
        if (!member) return platform::makeReadyFuture(false);
        return teachesIn(ref, *member, std::move(schoolId));
    });

const platform::FutureProviderFamily<SchoolOverview, std::string> schoolOverviewProvider(
    "schoolOverviewProvider", [](Ref ref, std::string schoolId) { return dean(ref)->getSchoolOverview(schoolId); });

}  // namespace quorvane
