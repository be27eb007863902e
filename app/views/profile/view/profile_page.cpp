#include "app/views/profile/view/profile_page.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <algorithm>
#include <cmath>

#include "app/config/router/records/main.h"
#include "app/config/router/records/users.h"
#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/location/location_repository_provider.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/utils/credentials.h"
#include "app/views/feed/postable_feed_view.h"
#include "app/views/location/location_controller.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/profile/components/profile_block_menu.h"
#include "app/views/profile/providers/credentials_provider.h"
#include "app/views/profile/providers/profile_contact_provider.h"
#include "app/views/profile/providers/profile_seams.h"
#include "app/views/profile/view/profile_page/profile_about_tab.h"
#include "app/views/profile/view/profile_page/profile_completeness.h"
#include "app/views/profile/view/profile_page/profile_credentials_section.h"
#include "app/views/profile/view/profile_page/profile_header.h"
#include "app/views/profile/view/profile_page/profile_memberships.h"
#include "app/views/profile/widgets/career/career_section.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/shared/providers/membership_providers.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/shared_screens.h"
#include "app/widgets/shared/state_views.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/async/combinators.h"
#include "platform/async/event_loop.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/pull_to_refresh.h"

namespace quorvane {

namespace {

constexpr int kProfileMaxWidth = 1200;
constexpr int kProfileColumnMaxWidth = 600;

Gtk::ScrolledWindow* profileTabScroller(Gtk::Widget* content, const char* name) {
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_name(name);
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    auto* column = Gtk::make_managed<MPageWidth>(kProfileColumnMaxWidth, content);
    scroller->add(*column);
    return scroller;
}

void profileGoBack(Gtk::Widget& w) {
    if (routerGoBack(w)) return;
    if (platform::Router* r = platform::routerOf(w)) MainPageRoute{}.go(*r);
}

Gtk::Widget* profileBackButton(Gtk::Widget& page) {
    auto* back = Gtk::make_managed<MIconButton>(MIconButton::Params{
        .icon = "arrow_back", .tooltip = "Back", .onPressed = [&page] { profileGoBack(page); }});
    a11y::setName(*back, "Back");
    a11y::setKey(*back, "profile-back");
    return back;
}

// The view's futures as plain completions.
template <class T>
platform::Future<void> profileDone(platform::Future<T> f) {
    return f.then([](const T&) {});
}

}  // namespace

ProfilePage::ProfilePage(platform::ProviderContainer& container, std::optional<std::string> uid)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), uid_(std::move(uid)) {
    set_name("profile-page");
    if (uid_ && uid_->empty()) uid_.reset();
    showLoading();
    watch();
    refreshViewedUser();
}

ProfilePage::~ProfilePage() { lifetime_.end(); }

std::string ProfilePage::targetId() const { return uid_ ? *uid_ : signedInId_.value_or(""); }

bool ProfilePage::ownProfile() const { return !uid_ || (signedInId_ && *uid_ == *signedInId_); }

void ProfilePage::watch() {
    auto alive = lifetime_.token();
    auto changed = [this, alive] {
        if (alive) scheduleRender();
    };
    platform::ProviderBinding::watch(*this, container_, currentUserIdProvider,
                                     [this, changed](const std::optional<std::string>& id) {
                                         signedInId_ = id;
                                         changed();
                                     });
    platform::ProviderBinding::watch(*this, container_, currentUIDProvider,
                                     [this, changed](const std::optional<std::string>& id) {
                                         storedUid_ = id;
                                         changed();
                                     });
    platform::ProviderBinding::watch(*this, container_, currentUserProvider,
                                     [this, changed](const std::optional<UserModel>& user) {
                                         viewer_ = user;
                                         changed();
                                     });
    platform::ProviderBinding::watch(*this, container_, currentUserResolvingProvider, [this, changed](bool resolving) {
        ownResolving_ = resolving;
        changed();
    });
    platform::ProviderBinding::watch(*this, container_, currentUserFollowersProvider,
                                     [this, changed](const std::vector<UserModel>& people) {
                                         followers_ = people;
                                         changed();
                                     });
    platform::ProviderBinding::watch(*this, container_, currentUserFollowingProvider,
                                     [this, changed](const std::vector<UserModel>& people) {
                                         following_ = people;
                                         changed();
                                     });
    platform::ProviderBinding::watch(*this, container_, currentUserCredentialsDisplayProvider,
                                     [this, changed](const std::string& text) {
                                         credentialsDisplay_ = text;
                                         changed();
                                     });
    if (uid_) {
        platform::ProviderBinding::watch(*this, container_, userByIdProvider(*uid_),
                                         [this, changed](const std::optional<UserModel>& user) {
                                             viewed_ = user;
                                             changed();
                                         });
    }
}

void ProfilePage::refreshViewedUser() {
    viewedUserMissing_ = false;
    if (!uid_) return;
    auto alive = lifetime_.token();
    const std::string uid = *uid_;
    // After the first frame, as the page's first build does not wait for it.
    Glib::signal_idle().connect_once([this, alive, uid] {
        if (!alive || uid_ != uid) return;
        if (signedInId_ && *signedInId_ == uid) return;
        auto run = [](ProfilePage* page, platform::WidgetLifetime::Token alive,
                      std::string uid) -> platform::Future<void> {
            try {
                auto controller = platform::notifier(page->container_, allUsersControllerProvider);
                auto pending = platform::timeout(controller->refreshUser(uid), std::chrono::seconds(15));
                co_await std::move(pending);
            } catch (...) {
                logUiError(std::current_exception(), "ProfilePage.refreshUser");
            }
            if (!alive || page->uid_ != uid) co_return;
            if (!platform::read(page->container_, userByIdProvider(uid))) {
                page->viewedUserMissing_ = true;
                page->scheduleRender();
            }
        };
        run(this, alive, uid).ignore();
    });
}

void ProfilePage::retryViewedUser() {
    if (platform::read(container_, allUsersControllerProvider).hasError())
        platform::invalidate(container_, allUsersControllerProvider);
    refreshViewedUser();
    scheduleRender();
}

void ProfilePage::scheduleRender() {
    if (renderQueued_) return;
    renderQueued_ = true;
    auto alive = lifetime_.token();
    Glib::signal_idle().connect_once([this, alive] {
        if (!alive) return;
        renderQueued_ = false;
        render();
    });
}

void ProfilePage::render() {
    const std::optional<UserModel>& viewed = uid_ ? viewed_ : viewer_;
    if (!viewed) {
        const bool ownRecord = !uid_ || (storedUid_ && *uid_ == *storedUid_);
        const bool resolved = ownRecord && !ownResolving_;
        if (!resolved && (!uid_ || ownProfile() || !viewedUserMissing_)) {
            if (shown_ != Shown::loading) showLoading();
            return;
        }
        showError(resolved);
        return;
    }
    if (!uid_) viewed_ = viewer_;
    std::string key = std::string(preview_ ? "p" : "-") + (ownProfile() ? "o" : "-") + (wide_ ? "w" : "-") +
                      (viewer_ ? "v" : "-") + credentialsDisplay_ + "|";
    if (ownProfile())
        for (const auto* list : {&followers_, &following_}) {
            for (const auto& m : *list) key += m.id.value_or("") + ",";
            key += "|";
        }
    if (shown_ == Shown::profile && key == builtKey_ && builtViewed_ && *builtViewed_ == *viewed) return;
    builtKey_ = key;
    builtViewed_ = viewed;
    showProfile();
}

void ProfilePage::setContent(Gtk::Widget* content) {
    if (content_) remove(*content_);
    content_ = content;
    pack_start(*content_, Gtk::PACK_EXPAND_WIDGET);
    content_->show_all();
}

void ProfilePage::showLoading() {
    shown_ = Shown::loading;
    header_ = nullptr;
    tabBar_ = nullptr;
    outer_ = nullptr;
    facts_ = nullptr;
    blockMenu_ = nullptr;
    feed_ = nullptr;
    about_ = nullptr;
    banner_ = nullptr;
    setContent(Gtk::make_managed<LoadingScreen>(std::string("Loading...")));
}

void ProfilePage::showError(bool ownResolved) {
    const std::string title = ownResolved ? kProfileOwnFailedTitle : kProfileUnavailableTitle;
    if (shown_ == Shown::error && errorTitle_ == title) return;
    shown_ = Shown::error;
    errorTitle_ = title;
    header_ = nullptr;
    tabBar_ = nullptr;
    outer_ = nullptr;
    facts_ = nullptr;
    blockMenu_ = nullptr;
    feed_ = nullptr;
    about_ = nullptr;
    banner_ = nullptr;
    builtViewed_.reset();
    auto alive = lifetime_.token();
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    page->set_name("profile-error");
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    bar->set_border_width(8);
    bar->pack_start(*profileBackButton(*this), Gtk::PACK_SHRINK);
    page->pack_start(*bar, Gtk::PACK_SHRINK);
    ErrorStateView::Params p;
    p.title = title;
    p.retryLabel = "Retry";
    p.icon = "person_off";
    p.onRetry = [this, alive, ownResolved] {
        if (!alive) return;
        if (ownResolved) refreshProfile().ignore();
        else retryViewedUser();
    };
    p.onBack = [this, alive] {
        if (alive) profileGoBack(*this);
    };
    auto* state = Gtk::make_managed<ErrorStateView>(p);
    Gtk::ScrolledWindow& scroller = platform::makeCenteredScrollable(*state);
    auto* pull = Gtk::make_managed<platform::PullToRefresh>(scroller, [this, alive]() -> platform::Future<void> {
        if (!alive) return platform::Future<void>::ready({});
        return refreshProfile();
    });
    pull->set_vexpand(true);
    page->pack_start(*pull, Gtk::PACK_EXPAND_WIDGET);
    setContent(page);
}

Gtk::Widget* ProfilePage::buildBar() {
    auto alive = lifetime_.token();
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    bar->set_name("profile-bar");
    bar->set_border_width(8);
    bar->pack_start(*profileBackButton(*this), Gtk::PACK_SHRINK);
    barTitle_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    barTitle_->set_name("profile-mini-header");
    barTitle_->set_hexpand(true);
    const UserModel& m = *viewed_;
    barTitle_->pack_start(*Gtk::make_managed<CachedImage>(memberAvatarParams(m, 14)), Gtk::PACK_SHRINK);
    std::string line = nameWithCredential(m.displayName(), m.credential);
    if (auto position = m.shownPositionLabel()) line += " - " + *position;
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup("<span weight='500'>" + Glib::Markup::escape_text(line) + "</span>");
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->set_xalign(0);
    barTitle_->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    barTitle_->set_no_show_all(true);
    barTitle_->show_all_children();
    barTitle_->set_visible(collapsed_ && !preview_);
    bar->pack_start(*barTitle_, Gtk::PACK_EXPAND_WIDGET);

    barActions_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    barActions_->set_name("profile-bar-actions");
    blockMenu_ = nullptr;
    if (preview_) {
        auto* exit = Gtk::make_managed<MButton>(MButton::Params{.label = "Exit Preview",
                                                                .onPressed = [this, alive] {
                                                                    if (alive) setPreview(false);
                                                                },
                                                                .variant = MButtonVariant::secondary,
                                                                .icon = std::string("close"),
                                                                .key = "profile-exit-preview"});
        barActions_->pack_start(*exit, Gtk::PACK_SHRINK);
    } else {
        auto* collapse = Gtk::make_managed<MIconButton>(MIconButton::Params{
            .icon = collapsed_ ? "unfold_more" : "unfold_less",
            .tooltip = collapsed_ ? "Expand header" : "Collapse header",
            .onPressed = [this, alive] {
                if (alive) toggleCollapsedView();
            }});
        a11y::setKey(*collapse, "profile-collapse");
        a11y::setName(*collapse, collapsed_ ? "Expand header" : "Collapse header");
        barActions_->pack_start(*collapse, Gtk::PACK_SHRINK);
        const bool own = ownProfile();
        if (own) {
            auto* eye = Gtk::make_managed<MIconButton>(MIconButton::Params{.icon = "visibility",
                                                                           .tooltip = "Preview Profile",
                                                                           .onPressed = [this, alive] {
                                                                               if (alive) setPreview(true);
                                                                           }});
            a11y::setKey(*eye, "profile-preview");
            a11y::setName(*eye, "Preview Profile");
            barActions_->pack_start(*eye, Gtk::PACK_SHRINK);
        } else if (m.id && !m.id->empty()) {
            blockMenu_ = Gtk::make_managed<ProfileBlockMenu>(container_, *m.id, m.displayName());
            barActions_->pack_start(*blockMenu_, Gtk::PACK_SHRINK);
        }
        if (own) {
            auto* edit = Gtk::make_managed<MButton>(MButton::Params{.label = "Edit profile",
                                                                    .onPressed =
                                                                        [this, alive] {
                                                                            if (!alive) return;
                                                                            if (auto* r = platform::routerOf(*this))
                                                                                ProfileSettingsPageRoute{}.push(*r).ignore();
                                                                        },
                                                                    .icon = std::string("settings"),
                                                                    .key = "profile-edit"});
            a11y::setName(*edit, "Edit profile settings");
            barActions_->pack_start(*edit, Gtk::PACK_SHRINK);
        }
    }
    bar->pack_end(*barActions_, Gtk::PACK_SHRINK);
    return bar;
}

Gtk::Widget* ProfilePage::buildBody() {
    auto alive = lifetime_.token();
    const UserModel& m = *viewed_;
    const std::string target = targetId();
    const bool schedule = m.showScheduleOnProfile.value_or(true);
    tabLabels_ = {"About", "Cases", "Career"};
    if (schedule) tabLabels_.push_back("Schedule");
    if (selectedTab_ >= tabLabels_.size()) selectedTab_ = 0;

    stack_ = Gtk::make_managed<Gtk::Stack>();
    stack_->set_name("profile-tabs");
    stack_->set_hexpand(true);
    stack_->set_vexpand(true);

    auto* about = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    about->set_name("profile-about-slot");
    about->set_border_width(16);
    // From the top of the tab, however short the content.
    about->set_vexpand(true);
    about_ = Gtk::make_managed<ProfileAboutTab>(
        container_, ProfileAboutTab::Params{.user = m,
                                            .uid = target,
                                            .isPreview = preview_,
                                            .bioExpanded = bioExpanded_,
                                            .onToggleBio =
                                                [this, alive] {
                                                    if (!alive) return;
                                                    bioExpanded_ = !bioExpanded_;
                                                    if (about_) about_->setBioExpanded(bioExpanded_);
                                                },
                                            .showContact = !wide_});
    about->pack_start(*about_, Gtk::PACK_SHRINK);
    stack_->add(*profileTabScroller(about, "profile-about-tab"), "About");

    PostableFeedView::Params feed;
    feed.feedType = uid_ ? FeedType::featured : FeedType::personalFeatured;
    if (uid_) feed.uid = *uid_;
    feed.inNestedScroll = true;
    feed.onRefresh = [this, alive]() -> platform::Future<bool> {
        if (!alive) return platform::Future<bool>::ready(true);
        return refreshProfile().then([] { return true; });
    };
    auto* cases = Gtk::make_managed<PostableFeedView>(feed, &container_);
    cases->set_name("profile-cases-tab");
    feed_ = cases;
    stack_->add(*cases, "Cases");

    auto* career = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    career->set_name("profile-career-slot");
    career->set_border_width(16);
    career->set_vexpand(true);
    const bool editable = ownProfile() && !preview_;
    auto* snapshot = Gtk::make_managed<ProfileGroupDivider>("Career Snapshot");
    snapshot->set_name("profile-career-snapshot");
    // The tab's first line: level with the About tab's and the facts column's.
    snapshot->set_margin_top(0);
    career->pack_start(*snapshot, Gtk::PACK_SHRINK);
    const int year = platform::Clock::system().now().year();
    career->pack_start(*Gtk::make_managed<ProfileProfessionalSummaryHero>(container_, m, target, year), Gtk::PACK_SHRINK);
    if (!target.empty() && signedInId_ && target == *signedInId_ && !preview_)
        career->pack_start(*Gtk::make_managed<ProfileConsolidatedEmptyState>(container_, target, profileHasEducation(m)),
                           Gtk::PACK_SHRINK);
    if (!wide_ && !target.empty()) {
        auto* credentials = Gtk::make_managed<ProfileCredentialsSection>(container_, m, target, editable);
        credentials->set_margin_bottom(24);
        career->pack_start(*credentials, Gtk::PACK_SHRINK);
    }
    if (!target.empty()) {
        career->pack_start(*Gtk::make_managed<ProfileMembershipsSection>(container_, target, editable), Gtk::PACK_SHRINK);
        auto* section = Gtk::make_managed<CareerSection>(container_, target, editable);
        section->set_margin_top(24);
        career->pack_start(*section, Gtk::PACK_SHRINK);
    }
    stack_->add(*profileTabScroller(career, "profile-career-tab"), "Career");

    if (schedule) {
        Gtk::Widget* content = nullptr;
        if (auto build = platform::read(container_, profileScheduleTabProvider)) content = build(target);
        if (!content) {
            auto* slot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
            slot->set_name("profile-schedule-slot");
            content = slot;
        }
        stack_->add(*profileTabScroller(content, "profile-schedule-tab"), "Schedule");
    }

    tabsAndFacts_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    tabsAndFacts_->pack_start(*stack_, Gtk::PACK_EXPAND_WIDGET);
    facts_ = nullptr;
    if (wide_) {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        column->set_border_width(16);
        if (!target.empty()) {
            auto* credentials = Gtk::make_managed<ProfileCredentialsSection>(container_, m, target, ownProfile() && !preview_);
            credentials->set_margin_bottom(24);
            column->pack_start(*credentials, Gtk::PACK_SHRINK);
        }
        if (m.id && !m.id->empty())
            column->pack_start(*Gtk::make_managed<ProfileContactSection>(container_, m, preview_), Gtk::PACK_SHRINK);
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->set_size_request(kProfileFactsColumnWidth, -1);
        scroller->add(*column);
        a11y::setKey(*scroller, "profile-facts-column");
        facts_ = scroller;
        tabsAndFacts_->pack_start(*scroller, Gtk::PACK_SHRINK);
    }

    std::vector<CTab> tabs;
    for (const auto& label : tabLabels_) tabs.push_back(CTab{.text = label, .key = "profile-tab-" + label});
    tabBar_ = Gtk::make_managed<CTabBar>(CTabBar::Params{
        .tabs = tabs, .isScrollable = true, .selected = selectedTab_, .onSelected = [this, alive](std::size_t i) {
            if (!alive || !stack_ || i >= tabLabels_.size()) return;
            selectedTab_ = i;
            stack_->set_visible_child(tabLabels_[i]);
        }});
    tabBar_->set_name("profile-tab-bar");

    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    body_->set_name("profile-body");
    body_->pack_start(*tabBar_, Gtk::PACK_SHRINK);
    body_->pack_start(*tabsAndFacts_, Gtk::PACK_EXPAND_WIDGET);
    return body_;
}

void ProfilePage::showProfile() {
    double offset = 0;
    if (outer_) offset = outer_->get_vadjustment()->get_value();
    shown_ = Shown::profile;
    errorTitle_.clear();
    auto alive = lifetime_.token();
    const bool own = ownProfile();
    const bool ownNotPreview = own && !preview_;

    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    page->pack_start(*buildBar(), Gtk::PACK_SHRINK);

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    // From the top, however short the header is.
    column->set_vexpand(true);
    if (preview_) {
        auto* banner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        banner->set_name("profile-preview-banner");
        banner->get_style_context()->add_class("tertiary-container");
        banner->set_border_width(8);
        banner->set_vexpand(false);
        banner->pack_start(*Gtk::make_managed<MIcon>("visibility", 18), Gtk::PACK_SHRINK);
        auto* text = Gtk::make_managed<Gtk::Label>("Previewing your profile as others see it");
        text->set_xalign(0);
        banner->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        auto* exit = Gtk::make_managed<Gtk::Button>("Exit");
        exit->set_relief(Gtk::RELIEF_NONE);
        a11y::setKey(*exit, "profile-preview-banner-exit");
        exit->signal_clicked().connect([this, alive] {
            if (alive) setPreview(false);
        });
        banner->pack_end(*exit, Gtk::PACK_SHRINK);
        column->pack_start(*banner, Gtk::PACK_SHRINK);
    }
    ProfileHeader::Params hp;
    hp.user = *viewed_;
    if (ownNotPreview) {
        hp.followers = followers_;
        hp.following = following_;
    }
    hp.isOwnProfile = ownNotPreview;
    hp.currentUser = viewer_;
    hp.isPreview = preview_;
    hp.uid = uid_;
    if (ownNotPreview || (viewer_ && viewer_->id == viewed_->id)) hp.credentialsDisplay = credentialsDisplay_;
    header_ = Gtk::make_managed<ProfileHeader>(container_, hp);
    header_->set_border_width(16);
    // Whatever height is left goes to the tabs, never into the header.
    header_->set_vexpand(false);
    column->pack_start(*header_, Gtk::PACK_SHRINK);
    banner_ = nullptr;
    if (ownNotPreview && !targetId().empty()) {
        banner_ = Gtk::make_managed<ProfileCompletenessBanner>(container_, *viewed_, targetId());
        banner_->set_margin_start(16);
        banner_->set_margin_end(16);
        column->pack_start(*banner_, Gtk::PACK_SHRINK);
    }
    column->pack_start(*buildBody(), Gtk::PACK_EXPAND_WIDGET);

    outer_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    outer_->set_name("profile-scroll");
    // The content's minimum width must not hold the window wide: the facts
    // column leaves only once the page is narrower than it.
    outer_->set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_ALWAYS);
    outer_->set_vexpand(true);
    outer_->add(*Gtk::make_managed<MPageWidth>(kProfileMaxWidth, column));
    outer_->get_vadjustment()->signal_value_changed().connect([this, alive] {
        if (alive) onScroll();
    });
    outer_->signal_size_allocate().connect([this, alive](Gtk::Allocation&) {
        if (alive) fitBodyHeight();
    });
    auto* pull = Gtk::make_managed<platform::PullToRefresh>(*outer_, [this, alive]() -> platform::Future<void> {
        if (!alive) return platform::Future<void>::ready({});
        return refreshProfile();
    });
    pull->set_vexpand(true);
    page->pack_start(*pull, Gtk::PACK_EXPAND_WIDGET);
    fittedHeight_ = -1;
    setContent(page);
    if (stack_ && selectedTab_ < tabLabels_.size()) stack_->set_visible_child(tabLabels_[selectedTab_]);
    if (offset > 0) {
        Gtk::ScrolledWindow* scroller = outer_;
        Glib::signal_idle().connect_once([this, alive, scroller, offset] {
            if (alive && outer_ == scroller) outer_->get_vadjustment()->set_value(offset);
        });
    }
}

void ProfilePage::fitBodyHeight() {
    if (!outer_ || !tabsAndFacts_ || !tabBar_) return;
    // The tab views fill what the pinned bar leaves of the viewport, so the
    // page scrolls the header away and then hands over to the tab's own list.
    const int height = std::max(200, outer_->get_allocated_height() - CTabBar::kHeight);
    if (height == fittedHeight_) return;
    fittedHeight_ = height;
    tabsAndFacts_->set_size_request(-1, height);
}

void ProfilePage::onScroll() {
    if (!outer_) return;
    const bool collapsed = collapsedAt(outer_->get_vadjustment()->get_value());
    if (collapsed == collapsed_) return;
    collapsed_ = collapsed;
    if (barTitle_) barTitle_->set_visible(collapsed_ && !preview_);
    if (!barActions_ || preview_) return;
    for (Gtk::Widget* w : barActions_->get_children()) {
        auto* b = dynamic_cast<MIconButton*>(w);
        if (!b || w->get_name() != "profile-collapse") continue;
        // The button's look follows; its action reads the flag.
        b->set_tooltip_text(collapsed_ ? "Expand header" : "Collapse header");
        a11y::setName(*b, collapsed_ ? "Expand header" : "Collapse header");
    }
}

void ProfilePage::toggleCollapsedView() {
    if (!outer_) return;
    auto adjustment = outer_->get_vadjustment();
    const double from = adjustment->get_value();
    const double to = collapsed_ ? 0 : 500;
    const double ms = collapsed_ ? 300 : 400;
    auto alive = lifetime_.token();
    Gtk::ScrolledWindow* scroller = outer_;
    auto& loop = platform::EventLoop::current();
    const auto start = loop.now();
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, alive, scroller, from, to, ms, start, step] {
        if (!alive || outer_ != scroller) return;
        auto& l = platform::EventLoop::current();
        const double t =
            std::min(1.0, std::chrono::duration<double, std::milli>(l.now() - start).count() / ms);
        const double eased = 1 - std::pow(1 - t, 3);
        auto a = outer_->get_vadjustment();
        const double target = std::min(to, a->get_upper() - a->get_page_size());
        a->set_value(from + (std::max(0.0, target) - from) * eased);
        if (t < 1) l.postDelayed(std::chrono::milliseconds(16), [step] { (*step)(); });
    };
    (*step)();
}

void ProfilePage::setPreview(bool preview) {
    if (preview_ == preview) return;
    preview_ = preview;
    builtViewed_.reset();
    scheduleRender();
}

void ProfilePage::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    const bool wide = wideAt(std::min(allocation.get_width(), kProfileMaxWidth));
    if (wide == wide_) return;
    wide_ = wide;
    // A rebuild with or without the facts column, after this layout.
    scheduleRender();
}

platform::Future<void> ProfilePage::refreshProfile() {
    // F5 reaches the page's pull and the Cases list's at once: one refresh.
    if (refreshing_) {
        platform::Promise<void> joined;
        refreshWaiters_.push_back(joined);
        return joined.future();
    }
    refreshing_ = true;
    auto alive = lifetime_.token();
    auto running = runRefresh();
    return running.then([this, alive] {
        if (!alive) return;
        refreshing_ = false;
        auto waiters = std::move(refreshWaiters_);
        refreshWaiters_.clear();
        for (auto& w : waiters) w.setValue();
    });
}

platform::Future<void> ProfilePage::runRefresh() {
    auto alive = lifetime_.token();
    const std::optional<std::string> stored = platform::read(container_, currentUIDProvider);
    const std::string target = uid_ ? *uid_ : stored.value_or("");
    if (target.empty()) co_return;
    const bool own = stored && target == *stored;
    // Each read stays alive through a listener of its own until the refresh ends.
    auto held = std::make_shared<std::vector<platform::ProviderSubscription>>();
    auto hold = [this, held](const auto& provider) {
        held->push_back(platform::listen(container_, provider, [](const auto*, const auto&) {}));
    };
    std::vector<platform::Future<void>> waits;
    try {
        if (own) {
            platform::invalidate(container_, currentUserControllerProvider);
            platform::invalidate(container_, userMembershipsProvider);
            platform::invalidate(container_, credentialsProvider);
            platform::invalidate(container_, locationControllerProvider);
            hold(currentUserControllerProvider);
            hold(credentialsProvider);
            hold(locationControllerProvider);
            waits.push_back(profileDone(platform::readFuture(container_, currentUserControllerProvider)));
            waits.push_back(profileDone(platform::readFuture(container_, credentialsProvider)));
            waits.push_back(profileDone(platform::readFuture(container_, locationControllerProvider)));
        } else {
            if (platform::read(container_, allUsersControllerProvider).hasError())
                platform::invalidate(container_, allUsersControllerProvider);
            hold(allUsersControllerProvider);
            waits.push_back(platform::notifier(container_, allUsersControllerProvider)->refreshUser(target));
            platform::invalidate(container_, publicLocationsByUserIdProvider(target));
            platform::invalidate(container_, profileContactProvider(target));
            hold(publicLocationsByUserIdProvider(target));
            waits.push_back(profileDone(platform::readFuture(container_, publicLocationsByUserIdProvider(target))));
        }
        platform::invalidate(container_, userMembershipsGroupedProvider(target));
        hold(userMembershipsGroupedProvider(target));
        waits.push_back(profileDone(platform::readFuture(container_, userMembershipsGroupedProvider(target))));
        hold(postableControllerProvider);
        waits.push_back(platform::notifier(container_, postableControllerProvider)->refreshFeed().then([](bool ok) {
            if (!ok) throw std::runtime_error("Profile cases refresh failed");
        }));
    } catch (...) {
        waits.push_back(platform::Future<void>::failed(std::current_exception()));
    }
    bool failed = false;
    try {
        auto all = platform::allSettled(std::move(waits));
        co_await std::move(all);
    } catch (...) {
        failed = true;
        logUiError(std::current_exception(), "ProfilePage.refreshProfile");
    }
    held->clear();
    if (!alive) co_return;
    if (failed) {
        WidgetSnackBarContext snack(*this);
        SnackBarMessenger::showError(snack, kProfileRefreshFailedText, std::chrono::seconds(4));
        co_return;
    }
    if (!own) {
        viewedUserMissing_ = !platform::read(container_, userByIdProvider(target)).has_value();
        scheduleRender();
    }
}

}  // namespace quorvane
