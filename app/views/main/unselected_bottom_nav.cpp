#include "app/views/main/unselected_bottom_nav.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/main/nav/nav_model.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

namespace {

// The pill's inner space around the glyph, as the style below sets it.
constexpr int kPillPadX = 20, kPillPadY = 4;

void ensureBottomNavStyles() {
    installScreenStyleOnce("bottom-nav",
        ".bottom-nav { background-color: @surface_container; border-top: 1px solid @outline_variant; "
        "min-height: 72px; }\n"
        ".bottom-nav button { background-image: none; background-color: transparent; border: none; "
        "box-shadow: none; padding: 8px 0; }\n"
        ".bottom-nav button .bottom-nav-indicator { border-radius: 16px; padding: 4px 20px; }\n"
        ".bottom-nav button.selected .bottom-nav-indicator { background-color: @secondary_container; }\n"
        ".bottom-nav button .m-icon, .bottom-nav button label { color: @on_surface_variant; }\n"
        ".bottom-nav button.selected .m-icon, .bottom-nav button.selected label { color: @on_surface; }\n"
        ".bottom-nav.unselected button.selected .bottom-nav-indicator { background-color: transparent; }\n"
        ".bottom-nav.unselected button.selected .m-icon, .bottom-nav.unselected button.selected label "
        "{ color: @on_surface_variant; }\n"
        ".unselected-bottom-nav-cell { background-image: none; background-color: transparent; border: none; "
        "box-shadow: none; }\n"
        ".unselected-bottom-nav-cell:active { background-color: alpha(@on_surface, 0.1); }\n"
        ".nav-badge, .bottom-nav button label.nav-badge { background-color: @error; color: @on_error; "
        "border-radius: 8px; padding: 0 4px; font-size: 10pt; font-weight: 600; }\n");
}

}  // namespace

void unselectedNavBarTheme(Gtk::Widget& bar, bool unselected) {
    auto ctx = bar.get_style_context();
    if (unselected)
        ctx->add_class("unselected");
    else
        ctx->remove_class("unselected");
}

Gtk::Widget* bottomNavBar(const std::string& name, const std::string& keyPrefix, int selected,
                          std::function<void(int)> onSelected, const int* unread) {
    ensureBottomNavStyles();
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    bar->set_name(name);
    bar->set_homogeneous(true);
    bar->get_style_context()->add_class("bottom-nav");
    a11y::setRole(*bar, ATK_ROLE_PAGE_TAB_LIST);
    const auto& all = phoneNavDestinations();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& d = all[i];
        auto* b = Gtk::make_managed<Gtk::Button>();
        b->set_name(keyPrefix + d.id);
        b->set_relief(Gtk::RELIEF_NONE);
        b->set_focus_on_click(false);
        if (static_cast<int>(i) == selected) b->get_style_context()->add_class("selected");
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        // The pill is a box (an overlay draws no background of its own);
        // the badge lies over the pill, so it is not cut to the glyph.
        auto* indicator = Gtk::make_managed<Gtk::Overlay>();
        indicator->set_halign(Gtk::ALIGN_CENTER);
        auto* pill = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        pill->get_style_context()->add_class("bottom-nav-indicator");
        pill->pack_start(*Gtk::make_managed<MIcon>(d.icon, 24), Gtk::PACK_SHRINK);
        indicator->add(*pill);
        std::string accessible = d.label;
        if (unread && d.value == PhoneNavDestination::messages) {
            auto* badge = Gtk::make_managed<Gtk::Label>(navBadgeText(*unread));
            badge->set_name("main-bottom-nav-unread");
            badge->get_style_context()->add_class("nav-badge");
            // Its top right corner 3 right of and 3 above the glyph's.
            badge->set_halign(Gtk::ALIGN_END);
            badge->set_valign(Gtk::ALIGN_START);
            badge->set_margin_end(kPillPadX - 3);
            badge->set_margin_top(kPillPadY - 3);
            badge->set_no_show_all(true);
            badge->set_visible(*unread > 0);
            indicator->add_overlay(*badge);
            accessible = navBadgeAccessibleLabel(d.label, *unread);
        }
        column->pack_start(*indicator, Gtk::PACK_SHRINK);
        auto* label = Gtk::make_managed<Gtk::Label>(d.label);
        label->get_style_context()->add_class("text-label-medium");
        column->pack_start(*label, Gtk::PACK_SHRINK);
        b->add(*column);
        a11y::exclude(*column);
        a11y::setRole(*b, ATK_ROLE_PAGE_TAB);
        a11y::setName(*b, accessible);
        a11y::setSelection(*b, true, static_cast<int>(i) == selected);
        const int index = static_cast<int>(i);
        b->signal_clicked().connect([onSelected, index] {
            if (onSelected) onSelected(index);
        });
        bar->pack_start(*b, Gtk::PACK_EXPAND_WIDGET);
    }
    bar->show_all();
    return bar;
}

UnselectedBottomNav::UnselectedBottomNav(bool hasSelection, std::vector<std::string> labels,
                                         std::function<void(int)> onSelected, Gtk::Widget& bar)
    : hasSelection_(hasSelection) {
    ensureBottomNavStyles();
    set_name("unselected-bottom-nav");
    add(bar);
    unselectedNavBarTheme(bar, !hasSelection);
    if (!hasSelection) {
        // The bar stays drawn but says nothing; the cells speak for it.
        a11y::exclude(bar);
        bar.set_can_focus(false);
        if (auto* box = dynamic_cast<Gtk::Container*>(&bar))
            for (Gtk::Widget* child : box->get_children()) {
                child->set_can_focus(false);
                a11y::exclude(*child);
            }
        auto* cells = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        cells->set_name("unselected-bottom-nav-overlay");
        cells->set_homogeneous(true);
        a11y::setRole(*cells, ATK_ROLE_PAGE_TAB_LIST);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            auto* cell = Gtk::make_managed<Gtk::Button>();
            cell->set_name("unselected-bottom-nav-cell-" + std::to_string(i));
            cell->get_style_context()->add_class("unselected-bottom-nav-cell");
            cell->set_relief(Gtk::RELIEF_NONE);
            cell->set_focus_on_click(false);
            a11y::setRole(*cell, ATK_ROLE_PAGE_TAB);
            a11y::setName(*cell, labels[i]);
            const int index = static_cast<int>(i);
            cell->signal_clicked().connect([onSelected, index] {
                if (onSelected) onSelected(index);
            });
            cells->pack_start(*cell, Gtk::PACK_EXPAND_WIDGET);
        }
        add_overlay(*cells);
        cells->show_all();
    }
    show_all();
}

}  // namespace quorvane
