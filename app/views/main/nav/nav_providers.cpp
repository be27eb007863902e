#include "app/views/main/nav/nav_providers.h"

#include "app/providers/calibration/my_calibration_rounds.h"
#include "app/providers/cbde/grading_queue_summary.h"
#include "app/config/files/files_enabled.h"
#include "app/providers/jobs/jobs_enabled.h"
#include "app/providers/map/map_network_gate.h"
#include "app/providers/spaces/quorvane_admin_provider.h"
#include "app/providers/user/current_user_controller.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<NavContext> navContextProvider(
    "navContextProvider",
    [](platform::Ref ref) {
        NavContext c;
        const auto& member = ref.watch(currentUserControllerProvider);
        if (const auto* value = member.valueOrNull(); value && *value) {
            c.professionalRoles = (*value)->professionalRoles;
            c.goals = (*value)->goals;
        }
        // Until an answer arrives, and after a first failure, these read as
        // no; a later failure keeps the last answer.
        const auto summary = ref.watch(gradingQueueSummaryProvider);
        if (const auto* s = summary.valueOrNull()) c.canGrade = s->canGrade;
        const auto rounds = ref.watch(myCalibrationRoundsProvider);
        if (const auto* r = rounds.valueOrNull()) c.hasCalibrationRounds = !r->empty();
        c.isStudent = ref.watch(isCbdeStudentProvider);
        const auto admin = ref.watch(isQuorvaneAdminProvider);
        if (const auto* a = admin.valueOrNull()) c.isAdmin = *a;
        c.filesEnabled = ref.watch(filesEnabledProvider);
        c.jobsEnabled = ref.watch(jobsEnabledProvider);
        c.mapEnabled = ref.watch(mapNetworkEnabledProvider);
        return c;
    },
    platform::Lifetime::kept);

const platform::Provider<std::vector<NavEntry>> navEntriesProvider(
    "navEntriesProvider", [](platform::Ref ref) { return navEntriesFor(ref.watch(navContextProvider)); },
    platform::Lifetime::kept);

}  // namespace quorvane
