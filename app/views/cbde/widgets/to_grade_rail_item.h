#pragma once
// The rail's "To grade" entry: the count of submissions waiting plus the
// outbox's unsent grades, shown only to graders.
#include <gtkmm/box.h>

#include "app/views/main/nav/nav_rail_entries.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace quorvane {

class ToGradeRailItem : public Gtk::Box {
public:
    // The container is the one the rail runs under, found once the item is placed.
    explicit ToGradeRailItem(RailItemInputs inputs);
    ~ToGradeRailItem() override;

private:
    void attach();
    void render();
    RailItemInputs inputs_;
    platform::ProviderContainer* container_ = nullptr;
    std::vector<platform::ProviderSubscription> watches_;
    platform::WidgetLifetime lifetime_;
};

// What the rail builds for its To grade slot.
RailItemFactory toGradeRailItemFactory();

}  // namespace quorvane
