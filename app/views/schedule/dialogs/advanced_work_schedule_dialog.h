#pragma once
// The editor of one membership's schedule patterns and dated exceptions.
// Until the pattern editor exists its opener is empty: opening shows
// nothing and answers false, so callers reload nothing.
#include <functional>
#include <optional>

#include "app/models/organization/organization_membership_model.h"
#include "app/models/schedule/work_schedule_model.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace Gtk {
class Widget;
}
namespace platform {
class ProviderContainer;
}

namespace quorvane {

// Shows the editor from `from`; true when it was closed after a save.
using AdvancedWorkScheduleOpener = std::function<platform::Future<bool>(
    Gtk::Widget& from, OrganizationMembershipModel membership, std::optional<WorkScheduleModel> workSchedule)>;
extern const platform::Provider<AdvancedWorkScheduleOpener> advancedWorkScheduleDialogProvider;

class AdvancedWorkScheduleDialog {
public:
    // For the membership and its stored weekly schedule, through the opener
    // the container holds; false at once while there is none.
    static platform::Future<bool> open(Gtk::Widget& from, platform::ProviderContainer& container,
                                       OrganizationMembershipModel membership,
                                       std::optional<WorkScheduleModel> workSchedule);
};

}  // namespace quorvane
