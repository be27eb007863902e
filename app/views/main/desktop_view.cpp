// The desktop layout of the main page: the collapsible rail beside the top
// bar and the nine tab slots.
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "app/config/router/records/main.h"
#include "app/widgets/quorvane/theme_toggle_button.h"
#include "app/providers/map/map_network_gate.h"
#include "app/providers/notifications/show_notifications.h"
#include "app/providers/spaces/quorvane_admin_provider.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/deferred/deferred_page.h"
#include "app/views/main/account/profile_card_menu.h"
#include "app/views/main/main_page.h"
#include "app/views/main/main_views.h"
#include "app/views/main/nav/nav_rail_entries.h"
#include "app/views/main/sidebar_collapse_button.h"
#include "app/widgets/shared/placeholder_page.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/animated_size.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

using namespace platform;

namespace {

void ensureDesktopStyles() {
    installScreenStyleOnce("main-desktop",
        "#main-desktop-view { background-color: @surface_container; }\n"
        "#main-top-bar { min-height: 80px; }\n"
        "#main-top-bar #notifications-button .m-icon { color: @on_surface; }\n"
        "#main-column, #main-column > viewport { background: transparent; border: none; }\n"
        "#main-content { background-color: @surface; border-radius: 16px; }\n"
        "#main-notifications-scrim { background-color: alpha(black, 0.5); }\n"
        ".notifications-overlay { background-color: @surface_container_high; border-radius: 16px; "
        "box-shadow: 0 4px 12px alpha(@shadow, 0.2); padding: 16px; }\n");
}

// The search field of the top bar, until the feed area brings its own.
Gtk::Widget* searchFieldStandIn(const std::string& hint) {
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_name("main-search-field");
    entry->set_placeholder_text(hint);
    entry->set_width_chars(8);
    entry->set_icon_from_pixbuf(MIcon::pixbuf("search_rounded", 20, 0xff5f6368));
    a11y::setName(*entry, hint);
    entry->set_valign(Gtk::ALIGN_CENTER);
    return entry;
}

}  // namespace

// The notifications button, until the notifications area brings its own:
// a bell of its size and name.
Gtk::Button* notificationsButtonStandIn(std::function<void()> onTap) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_name("notifications-button");
    b->set_relief(Gtk::RELIEF_NONE);
    b->add(*Gtk::make_managed<MIcon>("notifications_outlined", 24));
    b->set_size_request(48, 48);
    b->set_valign(Gtk::ALIGN_CENTER);
    b->set_tooltip_text("Notifications");
    a11y::setName(*b, "Notifications");
    b->signal_clicked().connect(std::move(onTap));
    return b;
}

// The bell the notifications area brings, or the stand-in without it.
Gtk::Widget* notificationsButtonFor(ProviderContainer* container, bool includeToGradeCount,
                                    std::function<void()> onTap) {
    const NotificationsButtonBuilder build = mainPageSlotsOf(container).notificationsButton;
    if (container && build) {
        if (Gtk::Widget* bell = build(*container, includeToGradeCount, onTap)) return bell;
    }
    return notificationsButtonStandIn(std::move(onTap));
}

namespace {

class DesktopView : public TabLayout {
public:
    DesktopView(std::optional<MainTab> tab, ProviderContainer* container, int width)
        : TabLayout(Gtk::ORIENTATION_HORIZONTAL, 0), container_(container), width_(width), stack_(builders(container)) {
        ensureDesktopStyles();
        set_name("main-desktop-view");
        tab_ = tab.value_or(MainTab::feed);

        rail_.set_name("main-rail");
        rail_.set_valign(Gtk::ALIGN_FILL);
        // The rail is as wide as its form says; the content takes the rest,
        // whatever a widget inside the rail would like.
        rail_.set_hexpand(false);
        railBox_.set_margin_start(12);
        railBox_.set_margin_end(12);
        railBox_.set_margin_bottom(12);
        rail_.add(railBox_);
        pack_start(rail_, Gtk::PACK_SHRINK);

        // The top bar, the slots under it and the content.
        topBar_.set_name("main-top-bar");
        topBar_.set_margin_start(24);
        topBar_.set_margin_end(24);
        topBar_.set_margin_top(16);
        topBar_.set_margin_bottom(16);
        const SearchFieldBuilder searchSlot = mainPageSlotsOf(container_).searchField;
        Gtk::Widget* search = searchSlot ? searchSlot(*this, false, container_) : nullptr;
        if (search) {
            search->set_name("main-search-field");
            search->set_valign(Gtk::ALIGN_CENTER);
        } else {
            search = searchFieldStandIn("Search");
        }
        topBar_.pack_start(*search, Gtk::PACK_EXPAND_WIDGET);
        if (container_) {
            const MainPageSlots createSlots = mainPageSlotsOf(container_);
            auto* create = Gtk::make_managed<DesktopCreateButton>(
                createSlots.desktopCreate ? createSlots.desktopCreate(topBar_) : CreateButtonActions{});
            create->set_valign(Gtk::ALIGN_CENTER);
            topBar_.pack_start(*create, Gtk::PACK_SHRINK);
            auto* theme = Gtk::make_managed<ThemeToggleButton>(*container_);
            theme->set_valign(Gtk::ALIGN_CENTER);
            theme->set_margin_start(16);
            topBar_.pack_start(*theme, Gtk::PACK_SHRINK);
        }
        topBar_.pack_start(*notificationsButtonFor(container_, false,
                                                   [this] {
                                                       if (container_)
                                                           notifier(*container_, showNotificationsProvider)->toggle();
                                                   }),
                           Gtk::PACK_SHRINK);
        column_.pack_start(topBar_, Gtk::PACK_SHRINK);
        banner_.set_name("home-top-banner");
        banner_.set_no_show_all(true);
        column_.pack_start(banner_, Gtk::PACK_SHRINK);
        photoOffer_.set_name("google-photo-offer-host");
        column_.pack_start(photoOffer_, Gtk::PACK_SHRINK);
        const MainPageSlots slots = mainPageSlotsOf(container_);
        fillHomeSlot(banner_, slots.homeTopBanner);
        fillHomeSlot(photoOffer_, slots.homePhotoOfferHost);
        photoOffer_.show();

        // The rounded surface is a box: an overlay draws no background.
        surface_.set_name("main-content");
        surface_.pack_start(content_, Gtk::PACK_EXPAND_WIDGET);
        stack_.set_margin_start(12);
        stack_.set_margin_end(12);
        stack_.set_margin_top(12);
        stack_.set_margin_bottom(12);
        content_.add(stack_);
        searchResults_.set_name("main-search-results");
        searchResults_.set_no_show_all(true);
        content_.add_overlay(searchResults_);
        if (const SearchResultsFiller fill = slots.searchResults) fill(searchResults_, container_);
        scrim_.set_name("main-notifications-scrim");
        scrim_.set_no_show_all(true);
        scrim_.add_events(Gdk::BUTTON_PRESS_MASK);
        scrim_.signal_button_press_event().connect([this](GdkEventButton*) {
            if (container_) notifier(*container_, showNotificationsProvider)->hide();
            return true;
        });
        content_.add_overlay(scrim_);
        overlay_.set_name("notifications-overlay");
        overlay_.get_style_context()->add_class("notifications-overlay");
        overlay_.set_halign(Gtk::ALIGN_END);
        overlay_.set_valign(Gtk::ALIGN_START);
        overlay_.set_margin_top(12);
        overlay_.set_margin_end(12);
        if (const NotificationsOverlayBuilder panel = slots.notificationsOverlay; panel && container_) {
            // The panel draws its own surface; it follows the window's size.
            // It is built when it first opens, then kept.
            overlay_.get_style_context()->remove_class("notifications-overlay");
            panel_ = panel;
            realOverlay_ = true;
            signal_size_allocate().connect([this](Gtk::Allocation&) { sizeOverlay(); });
        } else {
            overlay_.set_size_request(380, 240);
            overlay_.pack_start(*Gtk::make_managed<Gtk::Label>("Notifications"), Gtk::PACK_SHRINK);
        }
        overlay_.set_no_show_all(true);
        content_.add_overlay(overlay_);
        column_.pack_start(surface_, Gtk::PACK_EXPAND_WIDGET);
        column_.set_margin_end(12);
        column_.set_margin_bottom(12);
        // Near 550 the bar and the pages are wider than what the rail leaves
        // them: they are cut at the window's edge rather than holding the
        // window wider.
        columnScroller_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
        columnScroller_.set_name("main-column");
        columnScroller_.add(column_);
        pack_start(columnScroller_, Gtk::PACK_EXPAND_WIDGET);

        show_all();
        buildRail(false);
        setTab(tab);
        if (container_) {
            // After the press on the collapse button, which the rail replaces.
            ProviderBinding::watch(*this, *container_, sidebarCollapsedProvider, [this](bool) { railSoon(); });
            ProviderBinding::watch(*this, *container_, showNotificationsProvider, [this](bool open) {
                if (open) buildPanel();
                scrim_.set_visible(open);
                overlay_.set_visible(open);
                if (open) {
                    sizeOverlay();
                    overlay_.show_all();
                }
            });
            ProviderBinding::watch(*this, *container_, mapNetworkGateProvider, [this](MapGate) { mapGuard(); });
            ProviderBinding::watch(*this, *container_, isQuorvaneAdminProvider,
                                   [this](const AsyncValue<bool>&) { refreshAdminSlot(); });
        }
    }

    void setTab(std::optional<MainTab> tab) override {
        tab_ = tab.value_or(MainTab::feed);
        stack_.setIndex(MainTabs::index(tab_));
        banner_.set_visible(tab_ == MainTab::feed);
        refreshAdminSlot();
        if (entries_) entries_->refresh();
        mapGuard();
    }

    void setWidth(int width) override {
        if (inTabletRange(width) == inTabletRange(width_)) {
            width_ = width;
            return;
        }
        width_ = width;
        railSoon();  // not inside the allocation that told the width
    }

    LazyIndexedStack& stack() override { return stack_; }

private:
    void buildPanel() {
        if (!panel_) return;
        const NotificationsOverlayBuilder panel = std::move(panel_);
        panel_ = nullptr;
        if (Gtk::Widget* built = panel(*container_)) overlay_.pack_start(*built, Gtk::PACK_EXPAND_WIDGET);
    }

    bool compact() const {
        return inTabletRange(width_) || (container_ && read(*container_, sidebarCollapsedProvider));
    }

    void railSoon() {
        Glib::signal_idle().connect_once([this, alive = lifetime_.token()] {
            if (alive) buildRail(true);
        });
    }

    void buildRail(bool animate) {
        const bool compactNow = compact();
        const bool tablet = inTabletRange(width_);
        if (built_ && compactNow == compactBuilt_ && tablet == tabletBuilt_) return;
        built_ = true;
        compactBuilt_ = compactNow;
        tabletBuilt_ = tablet;
        // The card stays and changes its form; the entries are made anew.
        for (Gtk::Widget* child : railBox_.get_children()) {
            if (child == account_) continue;
            railBox_.remove(*child);
            delete child;
        }
        entries_ = nullptr;
        const int inner = compactNow ? 100 : 260;
        if (!account_) {
            account_ = ProfileCardMenu::inRail({.idPrefix = "desktop-rail",
                                                .collapsed = compactNow,
                                                .onViewProfile = [this] { ProfileCardMenu::goToOwnProfile(*this); },
                                                .pushHelp = true});
            railBox_.pack_start(*account_, Gtk::PACK_SHRINK);
        }
        account_->setCollapsed(compactNow);
        if (container_) {
            auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
            scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            scroller->set_name("desktop-rail-scroller");
            entries_ = Gtk::make_managed<NavRailEntries>(
                *container_, NavRailEntries::Params{
                                 .idPrefix = "desktop-rail",
                                 .collapsed = compactNow,
                                 .width = inner,
                                 .isSelected = [this](const NavEntry& e) { return e.tab && *e.tab == tab_; },
                                 .onOpen =
                                     [this](const NavEntry& e) {
                                         openNavEntry(*this, e, {.onTab = [this](MainTab t) { openTab(t); }});
                                     }});
            scroller->add(*entries_);
            railBox_.pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
        }
        if (container_)
            railBox_.pack_start(*railFoot(*container_, !tablet, compactNow, "desktop-rail-collapse"), Gtk::PACK_SHRINK);
        railBox_.show_all();
        const int outer = inner + 24;
        if (animate) {
            TweenOptions o;
            o.curve = Curve::easeInOut;
            rail_.animateTo(outer, AnimatedSize::followChild, o).ignore();
        } else {
            rail_.setSize(outer, AnimatedSize::followChild);
        }
    }

    void openTab(MainTab t) {
        if (t == tab_) return;
        MainPageRoute route;
        route.tab = MainTabs::id(t);
        if (Router* r = routerOf(*this)) route.go(*r);
    }

    // The administration slot follows the check while its tab is shown.
    enum class Shows { progress, dashboard, feed };
    void refreshAdminSlot() {
        Shows want = Shows::dashboard;
        if (tab_ == MainTab::admin) {
            want = Shows::progress;
            if (container_) {
                AsyncValue<bool> admin = read(*container_, isQuorvaneAdminProvider);
                if (admin.hasError() || (admin.hasValue() && !admin.isLoading() && !*admin.valueOrNull()))
                    want = Shows::feed;
                else if (admin.hasValue() && *admin.valueOrNull())
                    want = Shows::dashboard;
            } else {
                want = Shows::feed;
            }
        }
        if (want == Shows::feed) {
            toFeedAfterFrame(*this, lifetime_, [this] { return tab_ == MainTab::admin; });
        }
        if (want == adminShows_ && adminSlot_ && adminSlot_->get_child()) return;
        if (!adminSlot_) return;  // not built until the slot is first shown
        adminShows_ = want;
        if (Gtk::Widget* old = adminSlot_->get_child()) {
            adminSlot_->remove();
            delete old;
        }
        Gtk::Widget* page = nullptr;
        if (want == Shows::progress) {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->set_name("admin-slot-progress");
            spinner->set_size_request(32, 32);
            spinner->set_halign(Gtk::ALIGN_CENTER);
            spinner->set_valign(Gtk::ALIGN_CENTER);
            spinner->start();
            page = spinner;
        } else if (want == Shows::feed) {
            page = feedTabPageOf(container_);
        } else {
            page = DeferredAdminDashboardPage{}.build(codeUnitsOf(container_));
        }
        adminSlot_->add(*page);
        page->show_all();
    }

    void mapGuard() {
        if (tab_ != MainTab::map || !container_) return;
        if (read(*container_, mapNetworkGateProvider) != MapGate::off) return;
        ProviderContainer* c = container_;
        toFeedAfterFrame(*this, lifetime_,
                         [this, c] { return tab_ == MainTab::map && read(*c, mapNetworkGateProvider) == MapGate::off; });
    }

    std::vector<LazyIndexedStack::PageBuilder> builders(ProviderContainer* container) {
        std::vector<LazyIndexedStack::PageBuilder> out;
        for (MainTab t : MainTabs::values()) {
            if (t == MainTab::admin) {
                out.push_back([this] {
                    adminSlot_ = Gtk::make_managed<Gtk::EventBox>();
                    adminSlot_->set_name("admin-slot");
                    adminSlot_->set_visible_window(false);
                    adminShows_.reset();
                    Glib::signal_idle().connect_once([this, alive = lifetime_.token()] {
                        if (alive) refreshAdminSlot();
                    });
                    return adminSlot_;
                });
            } else {
                out.push_back(tabPage(t, 7, true, container));
            }
        }
        return out;
    }

    ProviderContainer* container_;
    int width_;
    MainTab tab_ = MainTab::feed;
    AnimatedSize rail_;
    Gtk::Box railBox_{Gtk::ORIENTATION_VERTICAL, 0};
    NavRailEntries* entries_ = nullptr;
    ProfileCardMenu* account_ = nullptr;
    bool built_ = false, compactBuilt_ = false, tabletBuilt_ = false;
    Gtk::ScrolledWindow columnScroller_;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box topBar_{Gtk::ORIENTATION_HORIZONTAL, 16};
    Gtk::Box banner_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box photoOffer_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box surface_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Overlay content_;
    Gtk::Box searchResults_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::EventBox scrim_;
    Gtk::Box overlay_{Gtk::ORIENTATION_VERTICAL, 8};
    bool realOverlay_ = false;
    NotificationsOverlayBuilder panel_;  // until the panel first opens
    // 0.8 of the window wide (at most 450) and 0.8 of it high.
    void sizeOverlay() {
        if (!realOverlay_) return;
        Gtk::Widget* top = get_toplevel();
        if (!top || !top->get_is_toplevel()) return;
        const int w = std::min(450, static_cast<int>(top->get_allocated_width() * 0.8));
        const int h = static_cast<int>(top->get_allocated_height() * 0.8);
        int cw = 0, ch = 0;
        overlay_.get_size_request(cw, ch);
        if (cw != w || ch != h) overlay_.set_size_request(w, h);
    }
    LazyIndexedStack stack_;
    Gtk::EventBox* adminSlot_ = nullptr;
    std::optional<Shows> adminShows_;
    WidgetLifetime lifetime_;
};

}  // namespace

TabLayout* makeDesktopView(std::optional<MainTab> tab, ProviderContainer* container, int width) {
    return Gtk::make_managed<DesktopView>(tab, container, width);
}

}  // namespace quorvane
