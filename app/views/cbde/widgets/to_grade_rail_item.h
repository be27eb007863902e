#pragma once
// The rail's "To grade" entry: the count of submissions waiting plus the
// outbox's unsent grades, shown only to graders.
#include <gtkmm/box.h>

#include <cstdint>
#include <string>
#include <vector>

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

// The notifications page's row above its list: "3 waiting to grade",
// opening the grading queue; nothing without a count or at 0.
class ToGradeNotificationsRow : public Gtk::Box {
public:
    ToGradeNotificationsRow();
    ~ToGradeNotificationsRow() override;
    // "1 waiting to grade", "n waiting to grade".
    static std::string titleFor(std::int64_t count);

private:
    void attach();
    void render();
    platform::ProviderContainer* container_ = nullptr;
    std::vector<platform::ProviderSubscription> watches_;
    platform::WidgetLifetime lifetime_;
};

// What the rail builds for its To grade slot.
RailItemFactory toGradeRailItemFactory();

}  // namespace quorvane
