#include "app/config/di/feature_wiring.h"

#include "app/config/router/records/cbde.h"
#include "app/config/router/route_builders.h"
#include "app/config/router/router_hooks.h"
#include "app/views/cbde/dean/cohort_dashboard_page.h"
#include "app/views/cbde/dean/competency_framework_page.h"
#include "app/views/cbde/dean/school_glance_card.h"
#include "app/views/cbde/dean/student_competency_record_page.h"
#include "app/views/spaces/detail/space_detail_slots.h"

namespace quorvane {

// A dental school's space page: the school at a glance on its home block
// (the page asks only for its managers) and the competency dashboard's entry
// on its members tab; the dashboard, the framework and a student's record on
// their routes.
void wireSchoolDashboards(FeatureWiring& wiring) {
    wiring.spaceDetail.schoolGlance = [](platform::ProviderContainer& c, const SpaceModel& space) -> Gtk::Widget* {
        return Gtk::make_managed<SchoolHomeGlance>(c, space);
    };
    wiring.spaceDetail.deanViewEntry = [](platform::ProviderContainer& c, const SpaceModel& space) -> Gtk::Widget* {
        return Gtk::make_managed<DeanViewEntryCard>(c, space);
    };
    wiring.router.pages[kCohortDashboardRouteName] = [](platform::RouteContext& ctx,
                                                        const platform::RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<CohortDashboardPage>(ctx.container(), routeParam(s, "schoolId"),
                                                      namedExtraText(s, "schoolName", "School"));
    };
    wiring.router.pages["cbde-competency-framework"] = [](platform::RouteContext& ctx,
                                                          const platform::RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<CompetencyFrameworkPage>(ctx.container(), routeParam(s, "schoolId"));
    };
    wiring.router.pages["cbde-student-record"] = [](platform::RouteContext& ctx,
                                                    const platform::RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<StudentCompetencyRecordPage>(ctx.container(), routeParam(s, "schoolId"),
                                                              routeParam(s, "studentId"),
                                                              namedExtraText(s, "studentName", "Student"));
    };
}

}  // namespace quorvane
