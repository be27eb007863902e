#include "app/config/di/feature_wiring.h"

#include "app/views/profile/providers/profile_seams.h"
#include "app/views/profile/view/profile_settings_page.h"
#include "app/views/profile/widgets/schedule_tab_content.h"
#include "app/views/schedule/dialogs/advanced_work_schedule_dialog.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"

namespace quorvane {

namespace {

platform::CivilDate today() { return platform::CivilDate::fromDateTime(platform::Clock::system().now()); }

}  // namespace

// Work schedules: the advanced schedule editor opens over the caller in the
// window, on the container of the member signed in at the time; the profile
// shows a member's calendar and the settings the member's own schedule.
void wireSchedules(FeatureWiring& wiring) {
    wiring.overrides.push_back(advancedWorkScheduleDialogProvider.overrideWith([](platform::Ref ref) {
        platform::ProviderContainer* container = &ref.container();
        return AdvancedWorkScheduleOpener([container](Gtk::Widget& from, OrganizationMembershipModel membership,
                                                      std::optional<WorkScheduleModel> workSchedule) {
            return AdvancedWorkScheduleDialog::show(from, *container, std::move(membership), std::move(workSchedule));
        });
    }));
    wiring.overrides.push_back(profileScheduleTabProvider.overrideWith([](platform::Ref ref) {
        platform::ProviderContainer* container = &ref.container();
        return ProfileScheduleTabBuilder([container](const std::string& memberId) -> Gtk::Widget* {
            return Gtk::make_managed<ProfileScheduleTab>(*container, memberId, today());
        });
    }));
    ProfileSettingsPage::setScheduleTabBuilder([](platform::ProviderContainer& container) -> Gtk::Widget* {
        return Gtk::make_managed<ScheduleTabContent>(container, today());
    });
}

}  // namespace quorvane
