#include "app/config/di/feature_wiring.h"

#include "app/views/schedule/dialogs/advanced_work_schedule_dialog.h"
#include "platform/state/providers.h"

namespace quorvane {

// Work schedules: the advanced schedule editor opens over the caller in the
// window, on the container of the member signed in at the time.
void wireSchedules(FeatureWiring& wiring) {
    wiring.overrides.push_back(advancedWorkScheduleDialogProvider.overrideWith([](platform::Ref ref) {
        platform::ProviderContainer* container = &ref.container();
        return AdvancedWorkScheduleOpener([container](Gtk::Widget& from, OrganizationMembershipModel membership,
                                                      std::optional<WorkScheduleModel> workSchedule) {
            return AdvancedWorkScheduleDialog::show(from, *container, std::move(membership), std::move(workSchedule));
        });
    }));
}

}  // namespace quorvane
