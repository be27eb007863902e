#include "app/views/schedule/dialogs/advanced_work_schedule_dialog.h"

#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<AdvancedWorkScheduleOpener> advancedWorkScheduleDialogProvider(
    "advancedWorkScheduleDialogProvider", [](platform::Ref) { return AdvancedWorkScheduleOpener{}; });

platform::Future<bool> AdvancedWorkScheduleDialog::open(Gtk::Widget& from, platform::ProviderContainer& container,
                                                        OrganizationMembershipModel membership,
                                                        std::optional<WorkScheduleModel> workSchedule) {
    const AdvancedWorkScheduleOpener opener = platform::read(container, advancedWorkScheduleDialogProvider);
    if (!opener) return platform::Future<bool>::ready(false);
    return opener(from, std::move(membership), std::move(workSchedule));
}

}  // namespace quorvane
