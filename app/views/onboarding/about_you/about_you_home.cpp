#include "app/views/onboarding/about_you/about_you_home.h"

#include <gtkmm/image.h>

#include <nlohmann/json.hpp>

#include "app/config/root/root_providers.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/user/user_repository.h"
#include "app/repositories/user/user_repository_provider.h"
#include "app/services/product_events/product_events_client.h"
#include "app/services/product_events/product_events_providers.h"
#include "app/views/onboarding/about_you/about_you_controller.h"
#include "app/views/onboarding/about_you/about_you_launch.h"
#include "app/views/onboarding/post_signup/post_signup_store.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_rows.h"
#include "platform/async/best_effort.h"
#include "platform/async/event_loop.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

void trackCard(platform::ProviderContainer* container, const char* action) {
    if (!container) return;
    platform::bestEffort("about-you card event", [&] {
        if (auto events = platform::read(*container, productEventsClientProvider))
            events->track("about_you_card", Json{{"action", action}});
    });
}

// The dismissal's writes; each failure is silent.
platform::Future<void> dismissAboutYouOnServer(platform::ProviderContainer& container, std::string userId) {
    std::shared_ptr<UserRepository> users;
    std::shared_ptr<CurrentUserController> current;
    platform::bestEffort("about-you card dismissal", [&] {
        users = platform::read(container, userRepositoryProvider);
        current = platform::notifier(container, currentUserControllerProvider);
    });
    try {
        if (users) {
            auto patching = users->updateUserProfile(userId, Json{{"aboutYouDismissed", true}});
            co_await std::move(patching);
        }
        if (current) {
            auto refreshing = current->refreshCurrentUser();
            co_await std::move(refreshing);
        }
    } catch (...) {
        platform::noteIgnoredFailure("about-you card dismissal", std::current_exception());
    }
}

Pango::AttrList boldTitle() {
    Pango::AttrList attrs;
    auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
    attrs.insert(weight);
    return attrs;
}

std::string homeMemberId(platform::ProviderContainer& container) {
    const std::optional<UserModel> member = platform::read(container, currentUserProvider);
    return member && member->id ? *member->id : std::string();
}

}  // namespace

AboutYouCard::AboutYouCard() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12) {
    a11y::setKey(*this, "aboutYou.card");
    set_border_width(12);
    get_style_context()->add_class("secondary-container");
    auto* wave = Gtk::make_managed<MIcon>("waving_hand", 24);
    wave->set_valign(Gtk::ALIGN_CENTER);
    a11y::exclude(*wave);
    pack_start(*wave, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_text("Tell us about you.");
    title->set_xalign(0);
    Pango::AttrList bold = boldTitle();
    title->set_attributes(bold);
    auto* body = Gtk::make_managed<Gtk::Label>();
    body->set_text("Four quick questions so Quorvane shows you the right things.");
    body->set_xalign(0);
    body->set_line_wrap(true);
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    texts->pack_start(*body, Gtk::PACK_SHRINK);
    pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    start_.set_label("Start");
    start_.set_relief(Gtk::RELIEF_NONE);
    start_.set_size_request(48, 48);
    start_.set_valign(Gtk::ALIGN_CENTER);
    a11y::setKey(start_, "aboutYou.card.start");
    start_.signal_clicked().connect([this] {
        trackCard(platform::ProviderScope::of(*this), "started");
        if (platform::Router* router = platform::routerOf(*this)) router->push("/about-you").ignore();
    });
    pack_start(start_, Gtk::PACK_SHRINK);
    dismiss_.set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
    dismiss_.set_tooltip_text("Dismiss");
    dismiss_.set_relief(Gtk::RELIEF_NONE);
    dismiss_.set_size_request(48, 48);
    dismiss_.set_valign(Gtk::ALIGN_CENTER);
    a11y::setKey(dismiss_, "aboutYou.card.dismiss");
    a11y::setName(dismiss_, "Dismiss");
    dismiss_.signal_clicked().connect([this] { dismiss(); });
    pack_start(dismiss_, Gtk::PACK_SHRINK);
    a11y::setRole(*this, ATK_ROLE_PANEL);
    a11y::setName(*this, "Tell us about you.");
    signal_map().connect([this] { trackCard(platform::ProviderScope::of(*this), "shown"); });
}

void AboutYouCard::dismiss() {
    platform::ProviderContainer* container = platform::ProviderScope::of(*this);
    if (!container) return;
    trackCard(container, "dismissed");
    const std::string userId = homeMemberId(*container);
    // Hides the card (and this widget may go with it): nothing of `this` after.
    platform::bestEffort("about-you handled", [&] {
        platform::notifier(*container, aboutYouHandledThisSessionProvider)->markHandled();
    });
    if (userId.empty()) return;
    std::shared_ptr<platform::Preferences> prefs;
    platform::bestEffort("about-you preferences", [&] { prefs = platform::read(*container, sharedPreferencesProvider); });
    if (prefs)
        platform::settled("about-you answered mark", [prefs, userId] { return AboutYouAnsweredStore::mark(*prefs, userId); })
            .ignore();
    platform::settled("about-you card dismissal", [container, userId] {
        return dismissAboutYouOnServer(*container, userId);
    }).ignore();
}

HomeTopBanner::HomeTopBanner(std::function<Gtk::Widget*()> fallback)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), fallbackBuilder_(std::move(fallback)) {
    set_name("about-you-home-slot");
    fallbackHost_.set_no_show_all(true);
    pack_end(fallbackHost_, Gtk::PACK_SHRINK);
    signal_hierarchy_changed().connect([this](Gtk::Widget*) { attach(); });
}

bool HomeTopBanner::showsCard() const { return card_ && card_->get_visible(); }

void HomeTopBanner::attach() {
    if (container_) return;
    container_ = platform::ProviderScope::of(*this);
    if (!container_) return;
    auto refresh = lifetime_.guard([this](const auto&) { update(); });
    platform::ProviderBinding::watch(*this, *container_, currentUserProvider, refresh);
    platform::ProviderBinding::watch(*this, *container_, onboardingV2EnabledProvider, refresh);
    platform::ProviderBinding::watch(*this, *container_, aboutYouHandledThisSessionProvider, refresh);
    platform::ProviderBinding::watch(*this, *container_, aboutYouCardVisibleProvider, refresh);
    platform::ProviderBinding::watch(*this, *container_, reengageDueProvider, refresh);
}

void HomeTopBanner::update() {
    if (!container_) return;
    const std::string memberId = homeMemberId(*container_);
    if (redirectMember_ != memberId) {
        redirectMember_ = memberId;
        redirectScheduled_ = false;
    }
    if (!redirectScheduled_) {
        bool launch = false;
        // Without the markers the new-account check is skipped.
        platform::bestEffort("about-you launch check", [&] {
            const auto prefs = platform::read(*container_, sharedPreferencesProvider);
            launch = prefs && aboutYouLaunchDueNow(*container_, *prefs);
        });
        if (launch) scheduleRedirect("/about-you");
        else if (platform::read(*container_, reengageDueProvider)) scheduleRedirect("/rebuilt");
    }
    const bool card = platform::read(*container_, aboutYouCardVisibleProvider);
    if (card && !card_) {
        card_ = Gtk::make_managed<AboutYouCard>();
        pack_start(*card_, Gtk::PACK_SHRINK);
    }
    if (!card && !fallbackBuilt_ && fallbackBuilder_) {
        fallbackBuilt_ = true;
        if (Gtk::Widget* banner = fallbackBuilder_()) {
            fallbackHost_.pack_start(*banner, Gtk::PACK_SHRINK);
            // A banner that shows itself only when due is left to do so.
            if (!banner->get_no_show_all()) banner->show();
        }
    }
    if (card_) card_->set_visible(card);
    if (card_ && card) card_->show_all();
    fallbackHost_.set_visible(!card);
    show();
}

void HomeTopBanner::scheduleRedirect(const std::string& location) {
    redirectScheduled_ = true;
    platform::EventLoop* loop = platform::EventLoop::currentOrNull();
    if (!loop) return;
    platform::WidgetWatch watch(*this);
    const std::string member = redirectMember_.value_or("");
    loop->addPostFrameCallback([this, watch, location, member, alive = lifetime_.token()] {
        if (!alive || !watch.get() || !watch.mounted() || !container_) return;
        // Meant for the member it was scheduled for, and for no one after.
        if (homeMemberId(*container_) != member) return;
        if (platform::Router* router = platform::routerOf(*this)) router->pushReplacement(location).ignore();
    });
}

AboutYouSettingsTile::AboutYouSettingsTile(platform::ProviderContainer& container) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("about-you-settings-slot");
    auto* row = Gtk::make_managed<MGroupedRow>(MGroupedRow::Params{
        .icon = "person",
        .label = "About you",
        .subtitle = std::string("What you do, where you work and what you want help with"),
        .onTap = [this] {
            if (platform::Router* router = platform::routerOf(*this)) router->push("/about-you").ignore();
        },
        .tone = MIconTileTone::accent,
        .showChevron = true});
    a11y::setKey(*row, "settings.aboutYou");
    pack_start(*row, Gtk::PACK_SHRINK);
    set_no_show_all(true);
    row->show_all();
    platform::ProviderBinding::watch(*this, container, onboardingV2EnabledProvider,
                                     [this](const bool& on) { set_visible(on); });
}

}  // namespace quorvane
