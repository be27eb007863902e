#include "app/views/feed/feed_page.h"

#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "app/providers/user/user_lookups.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/feed/home/home_card_views.h"
#include "app/views/feed/home/this_week_views.h"
#include "app/views/feed/postable_feed_view.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/async/event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

int followedPeopleCount(const std::optional<UserModel>& member) {
    return member ? firstWeekFollowCount(*member) : 0;
}

FeedPageLayout feedPageLayoutFor(double width) {
    if (width < 550) return FeedPageLayout::narrow;
    if (width < 1016) return FeedPageLayout::centred;
    return FeedPageLayout::withSideColumn;
}

namespace {

void ensureFeedPageStyles() {
    installScreenStyleOnce("feed-page",
        ".feed-page-title { font-size: 22px; font-weight: bold; }\n");
}

}  // namespace

FeedTabBar::FeedTabBar(const std::string& keyPrefix, std::vector<std::string> labels)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    ensureFeedPageStyles();
    set_name(keyPrefix + "tabs");
    CTabBar::Params p;
    for (const std::string& text : labels) {
        std::string key = text;
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        p.tabs.push_back(CTab{.text = text, .key = keyPrefix + "tab." + key});
    }
    // Both tabs share the column's width at every size.
    p.isScrollable = false;
    p.onSelected = [this](std::size_t index) {
        current_ = static_cast<int>(index);
        changed_.emit(current_, fromCode_ ? byTap_ : true);
    };
    bar_ = Gtk::make_managed<CTabBar>(std::move(p));
    a11y::setName(*bar_, "Tabs");
    pack_start(*bar_, Gtk::PACK_SHRINK);
    show_all();
}

Gtk::Button* FeedTabBar::tab(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < bar_->count() ? &bar_->tab(static_cast<std::size_t>(index))
                                                                          : nullptr;
}

std::string FeedTabBar::label(int index) const {
    return tab(index) ? bar_->shownText(static_cast<std::size_t>(index)) : std::string();
}

void FeedTabBar::select(int index, bool byTap) {
    if (index < 0 || static_cast<std::size_t>(index) >= bar_->count()) return;
    fromCode_ = true;
    byTap_ = byTap;
    bar_->select(static_cast<std::size_t>(index));
    fromCode_ = false;
}

// ---------------------------------------------------------------------------

FeedPage::FeedPage(platform::ProviderContainer* container)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      column_(Gtk::ORIENTATION_VERTICAL, 0),
      header_(headerClip_.content()),
      tabs_("home.", {"Global", "Following"}),
      sideBox_(Gtk::ORIENTATION_VERTICAL, 8) {
    ensureFeedPageStyles();
    set_name("feed-page");
    column_.set_name("home.feedScroll");
    column_.set_halign(Gtk::ALIGN_CENTER);
    column_.set_hexpand(true);
    header_.set_name("home.feedHeader");
    // The header lines up with the posts; on a phone nothing else keeps it
    // off the window's edges.
    header_.set_margin_start(12);
    header_.set_margin_end(12);
    casesLink_ = Gtk::make_managed<HomeCasesLink>(container);
    header_.pack_start(*casesLink_, Gtk::PACK_SHRINK);
    ceAction_ = Gtk::make_managed<CeAddHomeAction>(container);
    header_.pack_start(*ceAction_, Gtk::PACK_SHRINK);
    title_.set_text("Feed");
    title_.set_name("home.feedTitle");
    title_.set_xalign(0);
    title_.set_margin_top(8);
    title_.get_style_context()->add_class("feed-page-title");
    title_.set_no_show_all(true);
    header_.pack_start(title_, Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    thisWeek_ = Gtk::make_managed<ThisWeekCard>(
        [this, alive] {
            if (alive) tapTab(1);
        },
        false, container);
    header_.pack_start(*thisWeek_, Gtk::PACK_SHRINK);
    headerClip_.set_name("home.feedHeaderClip");
    headerClip_.setScrollTarget([this] { return currentScroll(); });
    // Tab into a hidden part of the header: the posts go back to the top.
    headerClip_.onFocusWhileHidden([this, alive] {
        if (!alive) return;
        if (auto* scroll = currentScroll()) scroll->get_vadjustment()->set_value(0);
    });
    column_.pack_start(headerClip_, Gtk::PACK_SHRINK);
    tabs_.set_margin_start(12);
    tabs_.set_margin_end(12);
    column_.pack_start(tabs_, Gtk::PACK_SHRINK);
    stack_.set_name("home.feedTabs");
    stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    stack_.add(*Gtk::make_managed<Gtk::Box>(), "global");
    stack_.add(*Gtk::make_managed<Gtk::Box>(), "following");
    column_.pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(column_, Gtk::PACK_EXPAND_WIDGET);

    side_.set_name("home.feedSideColumn");
    side_.set_size_request(static_cast<int>(kFeedSideColumnWidth), -1);
    side_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_EXTERNAL);
    // The column follows the feed; the member does not scroll it.
    side_.signal_scroll_event().connect([](GdkEventScroll*) { return true; }, false);
    side_.add(sideBox_);
    sideBox_.pack_start(*Gtk::make_managed<ThisWeekPanel>(container), Gtk::PACK_SHRINK);
    sideBox_.pack_start(*Gtk::make_managed<PeopleSuggestionsCard>(true, container), Gtk::PACK_SHRINK);
    side_.set_no_show_all(true);
    sideBox_.show_all();
    pack_start(side_, Gtk::PACK_SHRINK);

    tabs_.signalChanged().connect([this, alive](int index, bool byTap) {
        if (!alive) return;
        if (byTap) animatedChange_ = true;
        stack_.set_visible_child(index == 1 ? "following" : "global");
        if (feedsBuilt_ && !tabShown_[index == 1]) buildFeed(index == 1);
        // Each tab keeps its place; the header follows the one shown.
        Gtk::ScrolledWindow* scroll = currentScroll();
        onFeedScrolled(scroll ? scroll->get_vadjustment()->get_value() : 0);
    });
    show_all();
    if (container) start(*container);
}

FeedPage::~FeedPage() { lifetime_.end(); }

void FeedPage::on_map() {
    Gtk::Box::on_map();
    if (container_) return;
    if (auto* c = platform::ProviderScope::of(*this)) start(*c);
}

void FeedPage::start(platform::ProviderContainer& container) {
    container_ = &container;
    const auto member = platform::read(container, currentUserProvider);
    if (member) {
        decided_ = true;
        if (followedPeopleCount(member) > 4) tabs_.select(1, false);
    }
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container, currentUserProvider,
                                     [this, alive](const std::optional<UserModel>& m) {
                                         if (alive) onMember(m);
                                     });
    buildFeeds();
}

void FeedPage::onMember(const std::optional<UserModel>& member) {
    if (decided_ || !member) return;
    decided_ = true;
    if (!animatedChange_ && followedPeopleCount(member) > 4) tabs_.select(1, false);
}

void FeedPage::tapTab(int index) { tabs_.select(index, true); }
void FeedPage::swipeTab(int index) { tabs_.select(index, false); }

PostableFeedView* FeedPage::feedOf(int tab) const {
    auto* slot = dynamic_cast<Gtk::Box*>(const_cast<Gtk::Stack&>(stack_).get_child_by_name(tab == 1 ? "following" : "global"));
    if (!slot) return nullptr;
    for (Gtk::Widget* c : slot->get_children())
        if (auto* feed = dynamic_cast<PostableFeedView*>(c)) return feed;
    return nullptr;
}

void FeedPage::buildFeeds() {
    if (!container_) return;
    feedsWithSide_ = layout_ == FeedPageLayout::withSideColumn;
    feedsBuilt_ = true;
    tabShown_[tabs_.current() == 1] = true;
    for (int tab = 0; tab < 2; ++tab)
        if (tabShown_[tab]) buildFeed(tab);
    stack_.set_visible_child(tabs_.current() == 1 ? "following" : "global");
}

void FeedPage::buildFeed(int tab) {
    tabShown_[tab] = true;
    auto alive = lifetime_.token();
    auto* slot = dynamic_cast<Gtk::Box*>(stack_.get_child_by_name(tab == 1 ? "following" : "global"));
    for (Gtk::Widget* c : slot->get_children()) gtk_widget_destroy(GTK_WIDGET(c->gobj()));
    PostableFeedView::Params p;
    p.feedType = tab == 1 ? FeedType::following : FeedType::global;
    p.inNestedScroll = true;
    p.listOnly = true;
    p.inlineModules.push_back(Gtk::make_managed<FirstWeekChecklistCard>(container_));
    if (!feedsWithSide_) p.inlineModules.push_back(Gtk::make_managed<PeopleSuggestionsCard>(false, container_));
    p.inlineModules.push_back(Gtk::make_managed<ForYouStrip>(container_));
    p.onScrollOffset = [this, alive, tab](double offset) {
        if (alive && tab == tabs_.current()) onFeedScrolled(offset);
    };
    auto* feed = Gtk::make_managed<PostableFeedView>(std::move(p), container_);
    slot->pack_start(*feed, Gtk::PACK_EXPAND_WIDGET);
    slot->show_all();
}

Gtk::ScrolledWindow* FeedPage::currentScroll() const {
    PostableFeedView* feed = feedOf(tabs_.current());
    return feed ? feed->scrolled() : nullptr;
}

void FeedPage::onFeedScrolled(double offset) {
    headerClip_.setOffset(offset);
    followFeed(offset);
}

void FeedPage::followFeed(double innerOffset) {
    if (!side_.get_visible()) return;
    innerOffset_ = innerOffset;
    auto adj = side_.get_vadjustment();
    const double max = std::max(0.0, adj->get_upper() - adj->get_page_size());
    const double want = std::clamp(outerOffset_ + innerOffset_, 0.0, max);
    if (adj->get_value() != want) adj->set_value(want);
}

void FeedPage::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    const double width = allocation.get_width();
    if (width == width_) return;
    width_ = width;
    const FeedPageLayout next = feedPageLayoutFor(width);
    auto alive = lifetime_.token();
    // Not inside the allocation: sizes change on the next frame.
    platform::EventLoop::current().post([this, alive, next, width] {
        if (alive) applyLayout(next, width);
    });
}

void FeedPage::applyLayout(FeedPageLayout layout, double width) {
    const bool changed = !layoutKnown_ || layout != layout_;
    layout_ = layout;
    layoutKnown_ = true;
    const bool narrow = layout == FeedPageLayout::narrow;
    const bool side = layout == FeedPageLayout::withSideColumn;
    title_.set_visible(!narrow);
    casesLink_->setNarrow(narrow);
    thisWeek_->setShowHeader(narrow);
    side_.set_visible(side);
    const double available = width - (side ? kFeedSideColumnWidth : 0);
    column_.set_halign(narrow ? Gtk::ALIGN_FILL : Gtk::ALIGN_CENTER);
    column_.set_size_request(narrow ? -1 : static_cast<int>(std::min(kFeedColumnMaxWidth, std::max(0.0, available))), -1);
    if (changed && side != feedsWithSide_) buildFeeds();
}

// ---------------------------------------------------------------------------

PersonalFeedPage::PersonalFeedPage(platform::ProviderContainer* container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), tabs_("personal.", {"Cases", "Saved", "Featured"}) {
    ensureFeedPageStyles();
    set_name("personal-feed-page");
    installScreenStyleOnce("personal-feed-page", "#personal-feed-page { background-color: @surface; }\n");
    pack_start(tabs_, Gtk::PACK_SHRINK);
    stack_.set_name("personal.feedTabs");
    for (const char* name : {"personal", "favorite", "personalFeatured"}) stack_.add(*Gtk::make_managed<Gtk::Box>(), name);
    pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);
    auto alive = lifetime_.token();
    tabs_.signalChanged().connect([this, alive](int index, bool) {
        if (alive) fill(index);
    });
    show_all();
    if (container) start(*container);
}

PersonalFeedPage::~PersonalFeedPage() { lifetime_.end(); }

void PersonalFeedPage::on_map() {
    Gtk::Box::on_map();
    if (container_) return;
    if (auto* c = platform::ProviderScope::of(*this)) start(*c);
}

void PersonalFeedPage::start(platform::ProviderContainer& container) {
    container_ = &container;
    fill(tabs_.current());
}

void PersonalFeedPage::showTab(int index) { tabs_.select(index, true); }

namespace {
const char* personalFeedTabName(int index) {
    return index == 1 ? "favorite" : index == 2 ? "personalFeatured" : "personal";
}
}  // namespace

PostableFeedView* PersonalFeedPage::feedOf(int tab) const {
    auto* slot = dynamic_cast<Gtk::Box*>(const_cast<Gtk::Stack&>(stack_).get_child_by_name(personalFeedTabName(tab)));
    if (!slot) return nullptr;
    for (Gtk::Widget* c : slot->get_children())
        if (auto* feed = dynamic_cast<PostableFeedView*>(c)) return feed;
    return nullptr;
}

void PersonalFeedPage::fill(int index) {
    stack_.set_visible_child(personalFeedTabName(index));
    if (!container_ || feedOf(index)) return;
    auto* slot = dynamic_cast<Gtk::Box*>(stack_.get_child_by_name(personalFeedTabName(index)));
    PostableFeedView::Params p;
    p.feedType = index == 1 ? FeedType::favorite : index == 2 ? FeedType::personalFeatured : FeedType::personal;
    auto* feed = Gtk::make_managed<PostableFeedView>(std::move(p), container_);
    slot->pack_start(*feed, Gtk::PACK_EXPAND_WIDGET);
    slot->show_all();
}

}  // namespace quorvane
