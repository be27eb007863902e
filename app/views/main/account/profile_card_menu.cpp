#include "app/views/main/account/profile_card_menu.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include "app/config/router/records/main.h"
#include "app/config/router/records/route_locations.h"
#include "app/providers/user/current_user_controller.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/main/account/account_styles.h"
#include "app/views/main/account/confirm_sign_out.h"
#include "app/views/main/account/hoverable_profile_header.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

struct MenuEntry {
    const char* id;  // none: a divider
    const char* glyph;
    const char* text;
    bool danger;
};

constexpr MenuEntry kEntries[] = {
    {"view-profile", "person_outline", "View profile", false},
    // The me hub, which the desktop reaches only from here: its
    // invitations and design-system rows have no other way in.
    {"me", "account_circle", "Me", false},
    {"settings", "settings_rounded", "Settings", false},
    {nullptr, nullptr, nullptr, false},
    {"help", "help_outline", "Help", false},
    {"roadmap", "map_outlined", "Roadmap", false},
    {nullptr, nullptr, nullptr, false},
    {"logout", "logout_rounded", "Sign out", true},
};

Gtk::Widget* menuItem(const MenuEntry& entry, const std::string& key, std::function<void()> onChoose) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(key);
    button->set_relief(Gtk::RELIEF_NONE);
    if (entry.danger) button->get_style_context()->add_class("danger");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->pack_start(*Gtk::make_managed<MIcon>(entry.glyph, 24), Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(entry.text);
    label->set_xalign(0);
    label->get_style_context()->add_class("text-body-large");
    row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    button->add(*row);
    a11y::exclude(*row);
    a11y::exclude(*label);
    a11y::setRole(*button, ATK_ROLE_MENU_ITEM);
    a11y::setName(*button, entry.text);
    button->signal_clicked().connect(std::move(onChoose));
    return button;
}

}  // namespace

std::vector<std::string> ProfileCardMenu::itemIds() {
    std::vector<std::string> ids;
    for (const auto& e : kEntries)
        if (e.id) ids.emplace_back(e.id);
    return ids;
}

ProfileCardMenu* ProfileCardMenu::inRail(Params params) {
    const bool collapsed = params.collapsed;
    auto* card = Gtk::make_managed<ProfileCardMenu>(std::move(params));
    card->set_margin_top(12);
    card->set_margin_start(2);
    card->railSpace(collapsed);
    return card;
}

void ProfileCardMenu::goToOwnProfile(Gtk::Widget& context) {
    platform::Router* router = platform::routerOf(context);
    if (!router) return;
    std::optional<MemberRef> member;
    if (platform::ProviderContainer* container = platform::ProviderScope::of(context)) {
        auto state = platform::read(*container, currentUserControllerProvider);
        if (const auto* value = state.valueOrNull(); value && *value && (*value)->id)
            member = MemberRef{*(*value)->id, (*value)->handle};
    }
    router->go(ProfileLocations::ownProfileLocation(member));
}

ProfileCardMenu::ProfileCardMenu(Params params)
    : Glib::ObjectBase("QuorvaneProfileCardMenu"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), params_(std::move(params)) {
    ensureAccountStyles();
    set_name(params_.idPrefix + "-account");
    header_ = Gtk::make_managed<HoverableProfileHeader>(HoverableProfileHeader::Params{
        .collapsed = params_.collapsed,
        .onTap = [this] { toggleMenu(); },
        .key = params_.headerKey,
        .onHover =
            [this](bool hovered) {
                platform::DrawTransform t;
                if (hovered) {
                    t.scale = 1.02;
                    t.dy = -2;
                }
                platform::TweenOptions o;
                o.curve = platform::Curve::easeOutCubic;
                lift_.animateTo(t, o).ignore();
            }});
    // One node for assistive technology: a button that says what it opens.
    a11y::setRole(*header_, ATK_ROLE_PUSH_BUTTON);
    a11y::setName(*header_, kAccessibleLabel);
    lift_.add(*header_);
    pack_start(lift_, Gtk::PACK_SHRINK);
    lift_.show();
    header_->show();
    refreshHint();
}

ProfileCardMenu::~ProfileCardMenu() {
    lifetime_.end();
    if (auto close = std::move(closeMenu_)) close();
}

void ProfileCardMenu::setCollapsed(bool collapsed) {
    if (collapsed == params_.collapsed) return;
    params_.collapsed = collapsed;
    header_->setCollapsed(collapsed);
    railSpace(collapsed);
}

void ProfileCardMenu::railSpace(bool collapsed) {
    set_margin_end(collapsed ? 2 : 4);
    set_margin_bottom(collapsed ? 16 : 24);
}

void ProfileCardMenu::refreshHint() { a11y::setDescription(*header_, menuOpen() ? kHintOpen : kHintClosed); }

void ProfileCardMenu::toggleMenu() {
    if (menuOpen())
        closeMenu();
    else
        openMenu();
}

void ProfileCardMenu::openMenu() {
    platform::OverlayHost* host = platform::OverlayHost::nearest(*this);
    if (!host) return;
    auto* menu = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    menu->set_name(params_.idPrefix + "-account-menu");
    menu->get_style_context()->add_class("account-menu");
    menu->set_margin_top(4);
    menu->set_size_request(200, -1);
    a11y::setRole(*menu, ATK_ROLE_MENU);
    a11y::setName(*menu, kAccessibleLabel);
    auto alive = lifetime_.token();
    for (const auto& entry : kEntries) {
        if (!entry.id) {
            menu->pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);
            continue;
        }
        std::string id = entry.id;
        menu->pack_start(*menuItem(entry, params_.idPrefix + "-" + id,
                                   [this, alive, id] {
                                       if (alive) choose(id);
                                   }),
                         Gtk::PACK_SHRINK);
    }
    platform::LayerOptions options;
    options.placement = platform::LayerPlacement::anchored;
    options.anchor = header_;
    options.onDismiss = [this, alive] {
        if (!alive) return;
        closeMenu_ = nullptr;
        refreshHint();
    };
    closeMenu_ = host->pushLayer(*menu, std::move(options));
    refreshHint();
}

void ProfileCardMenu::closeMenu() {
    if (auto close = std::move(closeMenu_)) close();
    closeMenu_ = nullptr;
    refreshHint();
}

void ProfileCardMenu::choose(std::string id) {
    closeMenu();
    // The action may take this page off the screen: everything it needs is
    // read first, and nothing of this card is touched after it.
    platform::Router* router = platform::routerOf(*this);
    SentryService& reporting = SentryService::instance();
    if (id == "view-profile") {
        if (auto view = params_.onViewProfile) view();
    } else if (id == "me") {
        if (router) {
            MainPageRoute route;
            route.tab = MainTabs::id(MainTab::me);
            route.go(*router);
        }
    } else if (id == "settings") {
        if (router) SettingsPageRoute{}.go(*router);
    } else if (id == "help") {
        reporting.captureUIEvent("HelpNavButtonPressed");
        if (router) {
            if (params_.pushHelp)
                HelpPageRoute{}.push(*router).ignore();
            else
                HelpPageRoute{}.go(*router);
        }
    } else if (id == "roadmap") {
        reporting.captureUIEvent("RoadmapNavButtonPressed");
        if (router) RoadmapPageRoute{}.go(*router);
    } else if (id == "logout") {
        confirmSignOut(*this);
    }
}

}  // namespace quorvane
