#include "app/config/di/feature_wiring.h"

#include "app/config/router/route_builders.h"
#include "app/config/router/router_hooks.h"
#include "app/providers/calibration/my_calibration_rounds.h"
#include "app/views/admin/spaces/admin_spaces_pages.h"
#include "app/views/cbde/calibration/calibration_grade_page.h"
#include "app/views/cbde/calibration/calibration_nav_entry.h"
#include "app/views/cbde/calibration/calibration_providers.h"
#include "app/views/cbde/calibration/calibration_report_page.h"
#include "app/views/cbde/calibration/calibration_round_page.h"
#include "app/views/cbde/calibration/calibration_section.h"
#include "app/views/cbde/calibration/create_calibration_round_page.h"
#include "app/views/cbde/calibration/my_calibration_page.h"
#include "app/views/main/me_hub/me_hub_page.h"
#include "app/views/main/nav/nav_rail_entries.h"
#include "platform/router/route.h"

namespace quorvane {

// Calibration rounds: the member's own rounds, which the rail's entry and the
// me hub's count read, the pages a grader works in, and a school's side:
// its "Calibration" tab, starting a round, the report and the exemplars.
void wireCalibration(FeatureWiring& wiring) {
    wiring.overrides.push_back(myCalibrationRoundsProvider.overrideWith(buildMyCalibrationRounds));
    calibrationRailItem() = calibrationRailItemFactory();
    wiring.meHub.calibrationCount = [](platform::ProviderContainer& c) { return calibrationOpenCount(c); };
    wiring.router.pages["calibration"] = [](platform::RouteContext& ctx, const platform::RouterState&) -> Gtk::Widget* {
        return Gtk::make_managed<MyCalibrationPage>(ctx.container());
    };
    wiring.router.pages["calibration-round"] = [](platform::RouteContext& ctx,
                                                  const platform::RouterState& s) -> Gtk::Widget* {
        return Gtk::make_managed<CalibrationRoundPage>(ctx.container(), routeParam(s, "roundId"));
    };
    wiring.router.pages["calibration-grade"] = [](platform::RouteContext& ctx,
                                                  const platform::RouterState& s) -> Gtk::Widget* {
        return Gtk::make_managed<CalibrationGradePage>(ctx.container(), routeParam(s, "roundId"),
                                                       routeParam(s, "slotId"));
    };
    wiring.router.pages["calibration-report"] = [](platform::RouteContext& ctx,
                                                   const platform::RouterState& s) -> Gtk::Widget* {
        return Gtk::make_managed<CalibrationReportPage>(ctx.container(), routeParam(s, "roundId"));
    };
    wiring.router.pages["calibration-exemplars"] = [](platform::RouteContext& ctx,
                                                      const platform::RouterState& s) -> Gtk::Widget* {
        return Gtk::make_managed<CalibrationExemplarsPage>(ctx.container(), routeParam(s, "schoolId"));
    };
    adminSpaceTabSlot("calibration") = [](platform::ProviderContainer& c, const AdminSpaceTabRequest& r) -> Gtk::Widget* {
        return Gtk::make_managed<CalibrationSection>(c, r.space.id);
    };
    wiring.router.pages["calibration-new-round"] = [](platform::RouteContext& ctx,
                                                      const platform::RouterState& s) -> Gtk::Widget* {
        return Gtk::make_managed<CreateCalibrationRoundPage>(ctx.container(), routeParam(s, "schoolId"));
    };
}

}  // namespace quorvane
