#include "app/views/main/shell/app_nav_shell.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>
#include <glibmm/main.h>

#include "app/config/router/records/feature_locations.h"
#include "app/config/router/records/main.h"
#include "app/services/auth/session/session_state.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/main/account/profile_card_menu.h"
#include "app/views/main/main_page.h"
#include "app/views/main/nav/nav_rail_entries.h"
#include "app/views/main/sidebar_collapse_button.h"
#include "app/views/main/unselected_bottom_nav.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

using namespace platform;

AppNavShell::AppNavShell(Gtk::Widget& child, Params params)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), child_(&child), params_(std::move(params)) {
    installScreenStyleOnce("app-nav-shell", "#app-nav-shell-desktop { background-color: @surface_container; }\n");
    set_name("app-nav-shell");
    set_hexpand(true);
    set_vexpand(true);
    child_->reference();
    pack_start(*child_, Gtk::PACK_EXPAND_WIDGET);
    child_->show();
    signal_hierarchy_changed().connect([this](Gtk::Widget*) {
        if (container_) return;
        if (ProviderContainer* c = ProviderScope::of(*this)) attach(*c);
    });
    signal_size_allocate().connect(
        [this](Gtk::Allocation& a) {
            if (a.get_width() == width_ || pending_) return;
            width_ = a.get_width();
            // The form changes after this allocation, not inside it.
            pending_ = true;
            Glib::signal_idle().connect_once([this, alive = lifetime_.token()] {
                if (!alive) return;
                pending_ = false;
                layOut();
            });
        },
        false);
}

AppNavShell::~AppNavShell() { child_->unreference(); }

AppNavShell::Form AppNavShell::formFor(const Params& p, int width, bool signedIn) {
    const bool phoneWithDestination = p.destination.has_value() && width < 550;
    if (!signedIn) return Form::bare;
    if (p.wideOnly && width < 840 && !phoneWithDestination) return Form::bare;
    return width >= 550 ? Form::rail : Form::bottomBar;
}

void AppNavShell::attach(ProviderContainer& container) {
    container_ = &container;
    ProviderBinding::watch(*this, container, getAuthStatusProvider, [this](AuthStatus s) {
        signedIn_ = s == AuthStatus::authenticated;
        layOut();
    });
    ProviderBinding::watch(*this, container, sidebarCollapsedProvider, [this](bool c) {
        collapsed_ = c;
        // After the press on the collapse button, which the rail replaces.
        Glib::signal_idle().connect_once([this, alive = lifetime_.token()] {
            if (alive) layOut();
        });
    });
}

void AppNavShell::layOut() {
    const Form form = container_ ? formFor(params_, width_, signedIn_) : Form::bare;
    const bool compact = width_ <= 1000;
    if (built_ && form == form_ && (form != Form::rail || (compact == compact_ && collapsed_ == shownCollapsed_)))
        return;
    built_ = true;
    form_ = form;
    compact_ = compact;
    shownCollapsed_ = collapsed_;
    // The page leaves its old wrapping first, so that only the wrapping goes.
    if (Gtk::Container* parent = child_->get_parent()) parent->remove(*child_);
    for (Gtk::Widget* w : get_children()) {
        remove(*w);
        delete w;
    }
    set_orientation(form == Form::bottomBar ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL);
    if (form == Form::rail) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        row->set_name("app-nav-shell-desktop");
        row->pack_start(*rail(compact), Gtk::PACK_SHRINK);
        row->pack_start(*child_, Gtk::PACK_EXPAND_WIDGET);
        pack_start(*row, Gtk::PACK_EXPAND_WIDGET);
    } else if (form == Form::bottomBar) {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        column->set_name("app-nav-shell-mobile");
        column->pack_start(*child_, Gtk::PACK_EXPAND_WIDGET);
        column->pack_start(*bottomBar(), Gtk::PACK_SHRINK);
        pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    } else {
        pack_start(*child_, Gtk::PACK_EXPAND_WIDGET);
    }
    show_all();
}

Gtk::Widget* AppNavShell::rail(bool compact) {
    const bool collapsed = compact || collapsed_;
    const int inner = collapsed ? 100 : 260;
    auto* outer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    outer->set_name("app-nav-shell-rail");
    outer->set_size_request(inner + 24, -1);
    // As wide as its form, whatever a widget inside would like; the page
    // takes the rest.
    outer->set_hexpand(false);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->set_valign(Gtk::ALIGN_START);
    column->set_margin_start(12);
    column->set_margin_end(12);
    auto* card = ProfileCardMenu::inRail({.idPrefix = "app-nav-shell",
                                          .collapsed = collapsed,
                                          .onViewProfile =
                                              [this] {
                                                  if (Router* r = routerOf(*this)) PersonalProfilePageRoute{}.go(*r);
                                              },
                                          .headerKey = std::string("app-nav-shell-profile"),
                                          .pushHelp = false});
    column->pack_start(*card, Gtk::PACK_SHRINK);
    const std::optional<std::string> location = params_.location;
    column->pack_start(*Gtk::make_managed<NavRailEntries>(
                           *container_, NavRailEntries::Params{
                                            .idPrefix = "app-nav-shell",
                                            .collapsed = collapsed,
                                            .width = inner,
                                            .isSelected =
                                                [location](const NavEntry& e) {
                                                    return !e.tab && location && e.route == *location;
                                                },
                                            .onOpen =
                                                [this](const NavEntry& e) {
                                                    openNavEntry(*this, e, {.goIds = {NavId::toGrade}});
                                                }}),
                       Gtk::PACK_SHRINK);
    scroller->add(*column);
    outer->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    Gtk::Widget* foot = railFoot(*container_, !compact, collapsed, "app-nav-shell-collapse");
    foot->set_margin_start(12);
    outer->pack_start(*foot, Gtk::PACK_SHRINK);
    return outer;
}

Gtk::Widget* AppNavShell::bottomBar() {
    const bool hasSelection = params_.destination.has_value();
    const int selected = hasSelection ? static_cast<int>(*params_.destination) : 0;
    auto open = [this](int i) {
        const auto& d = phoneNavDestinations()[static_cast<std::size_t>(i)];
        if (params_.destination && *params_.destination == d.value) return;
        Router* r = routerOf(*this);
        if (!r) return;
        if (!d.tab) {
            r->go(credentialsLocation());
            return;
        }
        MainPageRoute route;
        route.tab = MainTabs::id(*d.tab);
        route.go(*r);
    };
    Gtk::Widget* bar = bottomNavBar("app-nav-shell-bottom-nav", "app-nav-shell-bottom-", selected, open, nullptr);
    std::vector<std::string> labels;
    for (const auto& d : phoneNavDestinations()) labels.push_back(d.label);
    return Gtk::make_managed<UnselectedBottomNav>(hasSelection, labels, open, *bar);
}

PageShellWrapper appNavShellWrapper() {
    return [](Gtk::Widget* page, const PageShellOptions& o) -> Gtk::Widget* {
        AppNavShell::Params p;
        p.wideOnly = o.wideOnly;
        if (!o.location.empty()) p.location = o.location;
        for (const auto& d : phoneNavDestinations())
            if (d.id == o.phoneDestination) p.destination = d.value;
        return Gtk::make_managed<AppNavShell>(*page, p);
    };
}

}  // namespace quorvane
