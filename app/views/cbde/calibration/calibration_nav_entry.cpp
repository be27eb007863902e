#include "app/views/cbde/calibration/calibration_nav_entry.h"

#include <glibmm/main.h>

#include "app/providers/calibration/my_calibration_rounds.h"
#include "app/views/main/nav/c_nav_item.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

std::optional<int> calibrationOpenCount(platform::ProviderContainer& container) {
    const auto state = platform::read(container, myCalibrationRoundsProvider);
    const auto* rounds = state.valueOrNull();
    if (rounds == nullptr || rounds->empty()) return std::nullopt;
    int open = 0;
    for (const auto& r : *rounds) open += r.needsMyAction() ? 1 : 0;
    return open;
}

std::string calibrationRailLabel(int openCount) {
    return openCount == 0 ? std::string("Calibration") : "Calibration (" + std::to_string(openCount) + ")";
}

CalibrationRailItem::CalibrationRailItem(RailItemInputs inputs) : inputs_(std::move(inputs)) {
    set_name("calibration-rail-item");
    auto alive = lifetime_.token();
    signal_hierarchy_changed().connect([this, alive](Gtk::Widget*) {
        if (alive) attach();
    });
}

CalibrationRailItem::~CalibrationRailItem() {
    for (auto& w : watches_) w.close();
    lifetime_.end();
}

void CalibrationRailItem::attach() {
    if (container_) return;
    container_ = platform::ProviderScope::of(*this);
    if (!container_) return;
    auto again = [this](const auto*, const auto&) {
        auto alive = lifetime_.token();
        Glib::signal_idle().connect_once([this, alive] {
            if (alive) render();
        });
    };
    watches_.push_back(platform::listen(*container_, myCalibrationRoundsProvider, again));
    render();
}

void CalibrationRailItem::render() {
    for (Gtk::Widget* child : get_children()) platform::discardChild(*this, *child);
    if (!container_) return;
    const std::optional<int> open = calibrationOpenCount(*container_);
    // No rounds: no entry, and no space taken.
    if (!open) return;
    CNavItem::Params p{"balance_outlined", "balance", calibrationRailLabel(*open), inputs_.selected, inputs_.onTap,
                       inputs_.collapsed, std::string("nav-calibration")};
    pack_start(*Gtk::make_managed<CNavItem>(std::move(p)), Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

RailItemFactory calibrationRailItemFactory() {
    return [](const RailItemInputs& inputs) -> Gtk::Widget* { return Gtk::make_managed<CalibrationRailItem>(inputs); };
}

}  // namespace quorvane
