#include "app/views/cbde/widgets/to_grade_rail_item.h"

#include <glibmm/main.h>

#include "app/providers/cbde/grading_queue_summary.h"
#include "app/views/cbde/providers/pending_grade_queue.h"
#include "app/views/main/nav/c_nav_item.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

ToGradeRailItem::ToGradeRailItem(RailItemInputs inputs) : inputs_(std::move(inputs)) {
    set_name("to-grade-rail-item");
    auto alive = lifetime_.token();
    signal_hierarchy_changed().connect([this, alive](Gtk::Widget*) {
        if (alive) attach();
    });
}

ToGradeRailItem::~ToGradeRailItem() {
    for (auto& w : watches_) w.close();
    lifetime_.end();
}

void ToGradeRailItem::attach() {
    if (container_) return;
    container_ = platform::ProviderScope::of(*this);
    if (!container_) return;
    auto again = [this](const auto*, const auto&) {
        auto alive = lifetime_.token();
        Glib::signal_idle().connect_once([this, alive] {
            if (alive) render();
        });
    };
    watches_.push_back(platform::listen(*container_, gradingQueueSummaryProvider, again));
    watches_.push_back(platform::listen(*container_, pendingGradeQueueProvider, again));
    render();
}

void ToGradeRailItem::render() {
    for (Gtk::Widget* child : get_children()) platform::discardChild(*this, *child);
    if (!container_) return;
    const std::optional<std::int64_t> count = toGradeBadgeCount(*container_);
    if (!count) return;
    CNavItem::Params p{"fact_check_outlined", "fact_check", "To grade", inputs_.selected, inputs_.onTap,
                       inputs_.collapsed, std::string("nav-to-grade")};
    auto* item = Gtk::make_managed<CNavItemWithBadge>(std::move(p), static_cast<int>(*count));
    pack_start(*item, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

RailItemFactory toGradeRailItemFactory() {
    return [](const RailItemInputs& inputs) -> Gtk::Widget* { return Gtk::make_managed<ToGradeRailItem>(inputs); };
}

}  // namespace quorvane
