#include "app/views/cbde/widgets/to_grade_rail_item.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "app/providers/cbde/grading_queue_summary.h"
#include "app/views/cbde/providers/pending_grade_queue.h"
#include "app/views/main/nav/c_nav_item.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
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

ToGradeNotificationsRow::ToGradeNotificationsRow() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
    set_name("to-grade-notifications-row");
    auto alive = lifetime_.token();
    signal_hierarchy_changed().connect([this, alive](Gtk::Widget*) {
        if (alive) attach();
    });
}

ToGradeNotificationsRow::~ToGradeNotificationsRow() {
    for (auto& w : watches_) w.close();
    lifetime_.end();
}

std::string ToGradeNotificationsRow::titleFor(std::int64_t count) {
    return count == 1 ? std::string("1 waiting to grade") : std::to_string(count) + " waiting to grade";
}

void ToGradeNotificationsRow::attach() {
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

void ToGradeNotificationsRow::render() {
    for (Gtk::Widget* child : get_children()) platform::discardChild(*this, *child);
    if (!container_) return;
    const std::optional<std::int64_t> count = toGradeBadgeCount(*container_);
    if (!count || *count == 0) return;
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name("notifications-to-grade");
    button->set_relief(Gtk::RELIEF_NONE);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("emblem-documents-symbolic", Gtk::ICON_SIZE_BUTTON);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>(titleFor(*count));
    title->set_xalign(0);
    row->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    auto* chevron = Gtk::make_managed<Gtk::Image>();
    chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
    row->pack_start(*chevron, Gtk::PACK_SHRINK);
    button->add(*row);
    auto alive = lifetime_.token();
    button->signal_clicked().connect([this, alive] {
        if (!alive) return;
        if (auto* r = platform::routerOf(*this)) r->push("/grading").ignore();
    });
    pack_start(*button, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

RailItemFactory toGradeRailItemFactory() {
    return [](const RailItemInputs& inputs) -> Gtk::Widget* { return Gtk::make_managed<ToGradeRailItem>(inputs); };
}

}  // namespace quorvane
