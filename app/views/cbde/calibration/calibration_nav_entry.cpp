#include "app/views/cbde/calibration/calibration_nav_entry.h"

#include <glibmm/main.h>

#include "app/providers/calibration/my_calibration_rounds.h"
#include "app/views/main/nav/c_nav_item.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

// A list still loading counts as no rounds.
const std::vector<CalibrationRoundSummary>* roundsNow(platform::ProviderContainer& container) {
    const auto state = platform::read(container, myCalibrationRoundsProvider);
    static const std::vector<CalibrationRoundSummary> none;
    const auto* rounds = state.valueOrNull();
    return rounds ? rounds : &none;
}

bool hasRounds(platform::ProviderContainer& container) { return !roundsNow(container)->empty(); }

int openCount(platform::ProviderContainer& container) {
    int open = 0;
    for (const CalibrationRoundSummary& r : *roundsNow(container)) open += r.needsMyAction() ? 1 : 0;
    return open;
}

}  // namespace

std::optional<int> calibrationOpenCount(platform::ProviderContainer& container) {
    if (!hasRounds(container)) return std::nullopt;
    return openCount(container);
}

std::string calibrationRailLabel(int open) {
    return open == 0 ? std::string("Calibration") : "Calibration (" + std::to_string(open) + ")";
}

CalibrationRailItem::CalibrationRailItem(RailItemInputs inputs) : inputs_(std::move(inputs)) {
    set_name("calibration-rail-item");
    set_no_show_all(true);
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
    watches_.push_back(platform::listen(*container_, myCalibrationRoundsProvider, [this](const auto*, const auto&) {
        auto alive = lifetime_.token();
        Glib::signal_idle().connect_once([this, alive] {
            if (alive) render();
        });
    }));
    render();
}

void CalibrationRailItem::render() {
    for (Gtk::Widget* child : get_children()) platform::discardChild(*this, *child);
    // No rounds: nothing, and no space taken.
    hasItem_ = container_ && hasRounds(*container_);
    if (!hasItem_) {
        hide();
        return;
    }
    CNavItem::Params p{"balance_outlined", "balance", calibrationRailLabel(openCount(*container_)), inputs_.selected,
                       inputs_.onTap, inputs_.collapsed, std::string("nav-calibration")};
    auto* item = Gtk::make_managed<CNavItem>(std::move(p));
    pack_start(*item, Gtk::PACK_EXPAND_WIDGET);
    item->show_all();
    show();
}

void CalibrationRailItem::on_show() {
    if (hasItem_) Gtk::Box::on_show();
}

RailItemFactory calibrationRailItemFactory() {
    return [](const RailItemInputs& inputs) -> Gtk::Widget* { return Gtk::make_managed<CalibrationRailItem>(inputs); };
}

}  // namespace quorvane
