// The phone layout of the main page: the app bar, seven tab slots and the
// five-destination bottom bar.
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stylecontext.h>

#include "app/config/router/records/main.h"
#include "app/providers/chat/total_unread_count.h"
#include "app/providers/map/map_network_gate.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/main/main_page.h"
#include "app/views/main/main_views.h"
#include "app/views/main/nav/nav_model.h"
#include "app/views/main/unselected_bottom_nav.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

using namespace platform;

Gtk::Widget* notificationsButtonFor(ProviderContainer* container, bool includeToGradeCount,
                                    std::function<void()> onTap);

std::optional<PhoneNavDestination> selectedPhoneDestination(std::optional<MainTab> tab) {
    switch (tab.value_or(MainTab::feed)) {
        case MainTab::feed: return PhoneNavDestination::feed;
        case MainTab::spaces: return PhoneNavDestination::spaces;
        case MainTab::messages: return PhoneNavDestination::messages;
        case MainTab::me:
        case MainTab::personal:
        case MainTab::map:
        case MainTab::colleagues: return PhoneNavDestination::me;
        case MainTab::veska:
        case MainTab::admin: return std::nullopt;
    }
    return std::nullopt;
}

namespace {

std::vector<std::string> destinationLabels() {
    std::vector<std::string> out;
    for (const auto& d : phoneNavDestinations()) out.push_back(d.label);
    return out;
}

class MobileView : public TabLayout {
    // The app bar's search, until the feed area brings its own.
    Gtk::Entry* phoneSearchStandIn() {
        auto* search = Gtk::make_managed<Gtk::Entry>();
        search->set_name("main-search-field");
        search->set_placeholder_text("Search or ask Veska");
        search->set_icon_from_pixbuf(MIcon::pixbuf("search_rounded", 20, 0xff5f6368));
        search->set_valign(Gtk::ALIGN_CENTER);
        a11y::setName(*search, "Search or ask Veska");
        search->signal_activate().connect([this, search] {
            const MobileAskVeska ask = mainPageSlotsOf(container_).mobileAskVeska;
            if (ask) ask(*this, "/", search->get_text());
        });
        return search;
    }

public:
    MobileView(std::optional<MainTab> tab, ProviderContainer* container)
        : TabLayout(Gtk::ORIENTATION_VERTICAL, 0), container_(container), stack_(builders(container)) {
        installScreenStyleOnce("main-mobile",
            "#main-mobile-view { background-color: @surface; }\n"
            "#main-app-bar { min-height: 80px; }\n"
            "#main-app-bar button .m-icon { color: @on_surface; }\n");
        set_name("main-mobile-view");
        tab_ = tab;

        appBar_.set_name("main-app-bar");
        appBar_.set_margin_start(16);
        appBar_.set_margin_end(8);
        const SearchFieldBuilder searchSlot = mainPageSlotsOf(container_).searchField;
        if (Gtk::Widget* field = searchSlot ? searchSlot(*this, true, container_) : nullptr) {
            field->set_name("main-search-field");
            field->set_valign(Gtk::ALIGN_CENTER);
            appBar_.pack_start(*field, Gtk::PACK_EXPAND_WIDGET);
        } else {
            appBar_.pack_start(*phoneSearchStandIn(), Gtk::PACK_EXPAND_WIDGET);
        }
        const MobileCreateButtonBuilder createButton = mainPageSlotsOf(container_).mobileCreateButton;
        Gtk::Widget* create = createButton ? createButton() : nullptr;
        if (!create) {
            auto* plain = Gtk::make_managed<Gtk::Button>();
            plain->set_name("mobile-create-button");
            plain->set_relief(Gtk::RELIEF_NONE);
            plain->add(*Gtk::make_managed<MIcon>("add_rounded", 24));
            plain->set_tooltip_text("Create");
            a11y::setName(*plain, "Create");
            create = plain;
        }
        create->set_valign(Gtk::ALIGN_CENTER);
        appBar_.pack_start(*create, Gtk::PACK_SHRINK);
        appBar_.pack_start(*notificationsButtonFor(container_, true,
                                                   [this] {
                                                       if (Router* r = routerOf(*this))
                                                           NotificationsPageRoute{}.push(*r).ignore();
                                                   }),
                           Gtk::PACK_SHRINK);
        pack_start(appBar_, Gtk::PACK_SHRINK);
        banner_.set_name("home-top-banner");
        banner_.set_no_show_all(true);
        pack_start(banner_, Gtk::PACK_SHRINK);
        photoOffer_.set_name("google-photo-offer-host");
        pack_start(photoOffer_, Gtk::PACK_SHRINK);
        const MainPageSlots slots = mainPageSlotsOf(container_);
        fillHomeSlot(banner_, slots.homeTopBanner);
        fillHomeSlot(photoOffer_, slots.homePhotoOfferHost);
        photoOffer_.show();
        body_.add(stack_);
        searchResults_.set_name("main-search-results");
        searchResults_.set_no_show_all(true);
        body_.add_overlay(searchResults_);
        if (const SearchResultsFiller fill = slots.searchResults) fill(searchResults_, container_);
        pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
        show_all();
        setTab(tab);
        if (container_) unread_ = read(*container_, totalUnreadCountProvider);
        // The view comes with its bar: a member who narrows the window sees
        // the phone layout whole in its first frame.
        buildBar();
        if (container_)
            ProviderBinding::watch(*this, *container_, totalUnreadCountProvider, [this](int n) {
                if (n == unread_ && bar_) return;
                unread_ = n;
                scheduleBar();
            });
        if (container_)
            ProviderBinding::watch(*this, *container_, mapNetworkGateProvider, [this](MapGate) { positionGuard(); });
    }

    void setTab(std::optional<MainTab> tab) override {
        tab_ = tab;
        stack_.setIndex(phonePosition(tab));
        banner_.set_visible(stack_.index() == 0);
        if (bar_) scheduleBar();
        positionGuard();
    }

    LazyIndexedStack& stack() override { return stack_; }

private:
    bool hasPlace() const {
        if (!tab_) return true;
        if (*tab_ == MainTab::colleagues || *tab_ == MainTab::admin) return false;
        if (*tab_ == MainTab::map) return !container_ || read(*container_, mapNetworkGateProvider) != MapGate::off;
        return true;
    }

    void positionGuard() {
        if (hasPlace()) return;
        toFeedAfterFrame(*this, lifetime_, [this] { return !hasPlace(); });
    }

    // The bar is replaced once the current event is over: the press that
    // changed the tab came from it.
    void scheduleBar() {
        if (barPending_) return;
        barPending_ = true;
        Glib::signal_idle().connect_once([this, alive = lifetime_.token()] {
            if (!alive) return;
            barPending_ = false;
            buildBar();
        });
    }

    void buildBar() {
        if (bar_) {
            remove(*bar_);
            delete bar_;
            bar_ = nullptr;
        }
        std::optional<PhoneNavDestination> selected = selectedPhoneDestination(tab_);
        auto open = [this](int i) { openDestination(i); };
        Gtk::Widget* bar = bottomNavBar("main-bottom-nav", "main-bottom-nav-",
                                        selected ? static_cast<int>(*selected) : 0, open, &unread_);
        bar_ = Gtk::make_managed<UnselectedBottomNav>(selected.has_value(), destinationLabels(), open, *bar);
        pack_end(*bar_, Gtk::PACK_SHRINK);
        bar_->show();
    }

    void openDestination(int i) {
        const auto& d = phoneNavDestinations()[static_cast<std::size_t>(i)];
        SentryService::instance().captureUIEvent(d.breadcrumb);
        Router* r = routerOf(*this);
        if (!r) return;
        if (!d.tab) {
            r->go(credentialsLocation());
            return;
        }
        if (phonePosition(*d.tab) == phonePosition(tab_)) return;
        MainPageRoute route;
        route.tab = MainTabs::id(*d.tab);
        route.go(*r);
    }

    static std::vector<LazyIndexedStack::PageBuilder> builders(ProviderContainer* container) {
        const MainTab slots[] = {MainTab::feed,   MainTab::personal, MainTab::veska, MainTab::messages,
                                 MainTab::spaces, MainTab::map,      MainTab::me};
        std::vector<LazyIndexedStack::PageBuilder> out;
        for (MainTab t : slots) out.push_back(tabPage(t, 5, false, container));
        return out;
    }

    ProviderContainer* container_;
    std::optional<MainTab> tab_;
    int unread_ = 0;
    bool barPending_ = false;
    Gtk::Box appBar_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Box banner_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box photoOffer_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Overlay body_;
    Gtk::Box searchResults_{Gtk::ORIENTATION_VERTICAL, 0};
    LazyIndexedStack stack_;
    UnselectedBottomNav* bar_ = nullptr;
    WidgetLifetime lifetime_;
};

}  // namespace

TabLayout* makeMobileView(std::optional<MainTab> tab, ProviderContainer* container) {
    return Gtk::make_managed<MobileView>(tab, container);
}

}  // namespace quorvane
