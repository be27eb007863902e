#include "app/config/di/feature_wiring.h"

#include "app/views/cbde/dean/school_glance_card.h"
#include "app/views/spaces/detail/space_detail_slots.h"

namespace quorvane {

// A dental school's space page: the school at a glance on its home block
// (the page asks only for its managers) and the competency dashboard's entry
// on its members tab.
void wireSchoolDashboards(FeatureWiring& wiring) {
    wiring.spaceDetail.schoolGlance = [](platform::ProviderContainer& c, const SpaceModel& space) -> Gtk::Widget* {
        return Gtk::make_managed<SchoolHomeGlance>(c, space);
    };
    wiring.spaceDetail.deanViewEntry = [](platform::ProviderContainer& c, const SpaceModel& space) -> Gtk::Widget* {
        return Gtk::make_managed<DeanViewEntryCard>(c, space);
    };
}

}  // namespace quorvane
