#include "app/config/di/feature_wiring.h"

#include "app/views/main/main_page.h"
#include "app/views/map/map_page.h"

namespace quorvane {

// The network map: its tab page in the main page's map slot.
void wireMap(FeatureWiring& wiring) {
    wiring.mainPageSlots.mapTabPage = [](platform::ProviderContainer* container, int slot) -> Gtk::Widget* {
        if (!container) return nullptr;
        return Gtk::make_managed<MapPage>(*container, slot);
    };
}

}  // namespace quorvane
