#include "app/views/main/sidebar_collapse_button.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/main/main_page.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"

namespace quorvane {

SidebarCollapseButton::SidebarCollapseButton(bool collapsed, std::function<void()> onTap)
    : collapsed_(collapsed), onTap_(std::move(onTap)) {
    installScreenStyleOnce("sidebar-collapse",
        ".sidebar-collapse { background-image: none; background-color: transparent; border: none; "
        "box-shadow: none; border-radius: 12px; min-height: 32px; padding: 4px 12px; }\n"
        ".sidebar-collapse.collapsed { padding: 4px 4px; }\n"
        ".sidebar-collapse:hover { background-color: alpha(@primary, 0.059); }\n"
        ".sidebar-collapse:active { background-color: alpha(@on_surface, 0.125); }\n"
        ".sidebar-collapse label, .sidebar-collapse .m-icon { color: @on_surface_variant; }\n"
        ".sidebar-collapse:hover label, .sidebar-collapse:hover .m-icon { color: @primary; }\n");
    button_.set_name("sidebar-collapse-button");
    button_.get_style_context()->add_class("sidebar-collapse");
    button_.set_relief(Gtk::RELIEF_NONE);
    button_.set_focus_on_click(false);
    button_.signal_clicked().connect([this] {
        if (auto tap = onTap_) tap();
    });
    set_halign(Gtk::ALIGN_START);
    add(button_);
    refresh(false);
}

std::string SidebarCollapseButton::accessibleName() const {
    return collapsed_ ? "Expand sidebar" : "Collapse sidebar";
}

void SidebarCollapseButton::setCollapsed(bool collapsed) {
    if (collapsed == collapsed_) return;
    collapsed_ = collapsed;
    refresh(true);
}

void SidebarCollapseButton::refresh(bool animate) {
    if (Gtk::Widget* old = button_.get_child()) {
        button_.remove();
        delete old;
    }
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* chevron = Gtk::make_managed<MIcon>(collapsed_ ? "chevron_right_rounded" : "chevron_left_rounded", 20);
    row->pack_start(*chevron, Gtk::PACK_SHRINK);
    if (collapsed_) {
        row->set_halign(Gtk::ALIGN_CENTER);
        button_.get_style_context()->add_class("collapsed");
    } else {
        auto* text = Gtk::make_managed<Gtk::Label>("Collapse");
        text->set_ellipsize(Pango::ELLIPSIZE_END);
        text->set_xalign(0);
        row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        a11y::exclude(*text);
        button_.get_style_context()->remove_class("collapsed");
    }
    a11y::exclude(*row);
    a11y::exclude(*chevron);
    button_.add(*row);
    row->show_all();
    a11y::setRole(button_, ATK_ROLE_PUSH_BUTTON);
    a11y::setName(button_, accessibleName());
    const int width = collapsed_ ? 72 : 200;
    if (animate) {
        platform::TweenOptions o;
        o.curve = platform::Curve::easeInOut;
        animateTo(width, followChild, o).ignore();
    } else {
        setSize(width, followChild);
    }
    button_.show();
}

Gtk::Widget* railFoot(platform::ProviderContainer& container, bool withButton, bool centred, const std::string& name) {
    if (!withButton) {
        auto* gap = Gtk::make_managed<Gtk::Box>();
        gap->set_size_request(-1, 8 + 16);
        return gap;
    }
    platform::ProviderContainer* c = &container;
    auto* button = Gtk::make_managed<SidebarCollapseButton>(
        platform::read(container, sidebarCollapsedProvider),
        [c] { platform::notifier(*c, sidebarCollapsedProvider)->toggle(); });
    button->set_name(name);
    if (centred) button->set_halign(Gtk::ALIGN_CENTER);
    button->set_margin_top(8);
    button->set_margin_bottom(16);
    return button;
}

}  // namespace quorvane
