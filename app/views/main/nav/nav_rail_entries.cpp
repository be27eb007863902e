#include "app/views/main/nav/nav_rail_entries.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include "app/providers/chat/total_unread_count.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/views/main/nav/nav_providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

RailItemFactory& toGradeRailItem() {
    static RailItemFactory f;
    return f;
}
RailItemFactory& calibrationRailItem() {
    static RailItemFactory f;
    return f;
}

NavRailEntries::NavRailEntries(platform::ProviderContainer& container, Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2), container_(container), params_(std::move(params)) {
    installScreenStyleOnce("nav-rail",
        ".nav-group-title { color: @on_surface_variant; letter-spacing: 0.2px; }\n"
        ".nav-group-divider { color: @outline_variant; background-color: @outline_variant; min-height: 1px; }\n");
    set_name(params_.idPrefix + "-entries");
    set_valign(Gtk::ALIGN_START);
    platform::ProviderBinding::watch(*this, container_, navEntriesProvider, [this](const std::vector<NavEntry>& e) {
        entries_ = e;
        refresh();
    });
    platform::ProviderBinding::watch(*this, container_, totalUnreadCountProvider, [this](int n) {
        if (n == unread_) return;
        unread_ = n;
        refresh();
    });
}

void NavRailEntries::refresh() {
    if (pending_) return;
    pending_ = true;
    Glib::signal_idle().connect_once([this, alive = lifetime_.token()] {
        if (!alive) return;
        pending_ = false;
        rebuild();
    });
}

void NavRailEntries::rebuild() {
    for (Gtk::Widget* child : get_children()) {
        remove(*child);
        delete child;
    }
    const std::string& prefix = params_.idPrefix;
    for (const auto& [group, entries] : navSections(entries_)) {
        if (auto title = navGroupTitle(group)) {
            if (params_.collapsed) {
                auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
                divider->get_style_context()->add_class("nav-group-divider");
                divider->set_size_request(params_.width, -1);
                divider->set_margin_top(12);
                divider->set_margin_bottom(11);
                divider->set_name(prefix + "-divider-" + navGroupName(group));
                pack_start(*divider, Gtk::PACK_SHRINK);
            } else {
                auto* label = Gtk::make_managed<Gtk::Label>(*title);
                label->set_name(prefix + "-group-" + navGroupName(group));
                label->get_style_context()->add_class("text-label-small");
                label->get_style_context()->add_class("nav-group-title");
                label->set_xalign(0);
                label->set_margin_start(12);
                label->set_margin_top(12);
                label->set_margin_bottom(4);
                pack_start(*label, Gtk::PACK_SHRINK);
            }
        }
        for (const NavEntry& entry : entries) {
            const bool selected = params_.isSelected && params_.isSelected(entry);
            auto onTap = [this, entry] {
                if (params_.onOpen) params_.onOpen(entry);
            };
            Gtk::Widget* item = nullptr;
            if (entry.id == NavId::toGrade || entry.id == NavId::calibration) {
                const RailItemFactory& make = entry.id == NavId::toGrade ? toGradeRailItem() : calibrationRailItem();
                if (make) item = make(RailItemInputs{params_.collapsed, selected, onTap});
            } else {
                CNavItem::Params p{entry.icon, entry.selectedIcon, entry.label, selected, onTap, params_.collapsed,
                                   prefix + "-" + navIdKey(entry.id)};
                if (entry.badge == NavBadge::unreadMessages)
                    item = Gtk::make_managed<CNavItemWithBadge>(std::move(p), unread_);
                else
                    item = Gtk::make_managed<CNavItem>(std::move(p));
            }
            if (!item) continue;
            if (params_.collapsed) item->set_halign(Gtk::ALIGN_CENTER);
            pack_start(*item, Gtk::PACK_SHRINK);
            item->show();
        }
    }
    show_all();
}

}  // namespace quorvane
