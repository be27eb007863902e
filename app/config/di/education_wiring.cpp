#include "app/config/di/feature_wiring.h"

#include "app/config/router/records/development.h"
#include "app/config/router/router_hooks.h"
#include "app/flavors.h"
#include "app/views/admin/spaces/admin_spaces_pages.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/providers/pending_grade_queue.h"
#include "app/views/cbde/views/education_dev_page.h"
#include "app/views/cbde/views/grading_queue_page.h"
#include "app/views/cbde/widgets/course_assignments_tab.h"
#include "app/views/cbde/widgets/course_cases_tab.h"
#include "app/views/cbde/widgets/to_grade_rail_item.h"
#include "app/views/main/me_hub/me_hub_page.h"
#include "app/views/main/nav/nav_rail_entries.h"
#include "platform/state/providers.h"
#include "platform/router/route.h"

namespace quorvane {

void wireEducation(FeatureWiring& wiring) {
    // The navigation and the home feed read these seams unchanged.
    wiring.overrides.push_back(gradingQueueSummaryOverride());
    wiring.overrides.push_back(isCbdeStudentOverride());
    toGradeRailItem() = toGradeRailItemFactory();
    wiring.meHub.toGradeCount = [](platform::ProviderContainer& c) { return toGradeBadgeCount(c); };
    wiring.meHub.watchToGrade = [](platform::ProviderContainer& c, std::function<void()> changed) {
        return platform::listen(c, pendingGradeQueueProvider, [changed](const auto*, const auto&) { changed(); });
    };
    // The administration page's course and school tabs.
    adminSpaceTabSlot("cases") = [](platform::ProviderContainer& c, const AdminSpaceTabRequest& r) -> Gtk::Widget* {
        auto select = r.selectTab;
        auto* tab = Gtk::make_managed<CourseCasesTab>(c, r.space.id, [select] {
            if (select) select("assignments");
        });
        return Gtk::make_managed<EvaluationImportEntry>(r.space, *tab);
    };
    adminSpaceTabSlot("assignments") = [](platform::ProviderContainer& c, const AdminSpaceTabRequest& r) -> Gtk::Widget* {
        return Gtk::make_managed<CourseAssignmentsTab>(c, r.space.id);
    };
    adminSpaceTabSlot("pending_signoffs") = [](platform::ProviderContainer& c,
                                               const AdminSpaceTabRequest& r) -> Gtk::Widget* {
        return Gtk::make_managed<CrossCourseInboxTab>(c, r.space.id);
    };
    wiring.router.pages["grading"] = [](platform::RouteContext& ctx, const platform::RouterState&) -> Gtk::Widget* {
        return Gtk::make_managed<GradingQueuePage>(ctx.container());
    };
    if (F::appFlavor == Flavor::prod) return;
    wiring.router.pages[DevelopmentRouteNames::education] = [](platform::RouteContext&,
                                                               const platform::RouterState&) -> Gtk::Widget* {
        return Gtk::make_managed<EducationDevPage>();
    };
}

}  // namespace quorvane
