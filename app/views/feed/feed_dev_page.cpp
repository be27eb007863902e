#include "app/views/feed/feed_dev_page.h"

#include <gtkmm/label.h>
#include <gtkmm/stackswitcher.h>

#include "app/views/feed/home/home_card_views.h"
#include "app/views/feed/postable_feed_view.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

struct FeedDevTab {
    const char* name;
    const char* title;
};
constexpr FeedDevTab kFeedDevTabs[] = {
    {"global", "Global"}, {"personal", "Cases"}, {"saved", "Saved"}, {"featured", "Featured"}, {"space", "Space"}};

}  // namespace

FeedDevPage::FeedDevPage(platform::ProviderContainer* container) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("feed-dev-page");
    auto* switcher = Gtk::make_managed<Gtk::StackSwitcher>();
    switcher->set_name("feed-dev-tabs");
    switcher->set_stack(stack_);
    switcher->set_halign(Gtk::ALIGN_CENTER);
    switcher->set_margin_top(8);
    switcher->set_margin_bottom(8);
    pack_start(*switcher, Gtk::PACK_SHRINK);
    for (const auto& tab : kFeedDevTabs) {
        auto* slot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        slot->set_name(std::string("feed-dev-") + tab.name);
        stack_.add(*slot, tab.name, tab.title);
    }
    pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);
    auto alive = lifetime_.token();
    stack_.property_visible_child_name().signal_changed().connect([this, alive] {
        if (alive) fill(stack_.get_visible_child_name());
    });
    show_all();
    if (container) start(*container);
}

FeedDevPage::~FeedDevPage() { lifetime_.end(); }

void FeedDevPage::on_map() {
    Gtk::Box::on_map();
    if (container_) return;
    if (auto* c = platform::ProviderScope::of(*this)) start(*c);
}

void FeedDevPage::start(platform::ProviderContainer& container) {
    container_ = &container;
    auto alive = lifetime_.token();
    // The space tab shows the space of the first loaded post in one.
    platform::ProviderBinding::watch(*this, container, publishedPostablesProvider, [this, alive](const FeedList& l) {
        if (!alive || spaceId_ || !l.valueOrNull()) return;
        for (const auto& p : *l.valueOrNull())
            if (p && p->spaceId() && !p->spaceId()->empty()) {
                spaceId_ = p->spaceId();
                break;
            }
    });
    fill(stack_.get_visible_child_name());
}

void FeedDevPage::showTab(const std::string& name) {
    stack_.set_visible_child(name);
    fill(name);
}

PostableFeedView* FeedDevPage::feedOf(const std::string& tab) const {
    auto* slot = dynamic_cast<Gtk::Box*>(const_cast<Gtk::Stack&>(stack_).get_child_by_name(tab));
    if (!slot) return nullptr;
    for (Gtk::Widget* c : slot->get_children())
        if (auto* feed = dynamic_cast<PostableFeedView*>(c)) return feed;
    return nullptr;
}

void FeedDevPage::fill(const std::string& tab) {
    if (!container_ || feedOf(tab)) return;
    auto* slot = dynamic_cast<Gtk::Box*>(stack_.get_child_by_name(tab));
    if (!slot) return;
    PostableFeedView::Params p;
    if (tab == "global") {
        // As the home feed shows it: a list at every width, with its modules.
        p.feedType = FeedType::global;
        p.listOnly = true;
        p.inlineModules = {Gtk::make_managed<FirstWeekChecklistCard>(container_),
                           Gtk::make_managed<PeopleSuggestionsCard>(false, container_)};
    } else if (tab == "personal") {
        p.feedType = FeedType::personal;
    } else if (tab == "saved") {
        p.feedType = FeedType::favorite;
    } else if (tab == "featured") {
        p.feedType = FeedType::personalFeatured;
    } else if (tab == "space") {
        if (!spaceId_) {
            for (Gtk::Widget* c : slot->get_children()) slot->remove(*c);
            auto* none = Gtk::make_managed<Gtk::Label>("No loaded post is in a space yet.");
            none->set_name("feed-dev-no-space");
            slot->pack_start(*none, Gtk::PACK_EXPAND_WIDGET);
            none->show();
            return;
        }
        for (Gtk::Widget* c : slot->get_children()) slot->remove(*c);
        p.feedType = FeedType::space;
        p.spaceId = spaceId_;
    }
    auto* feed = Gtk::make_managed<PostableFeedView>(std::move(p), container_);
    slot->pack_start(*feed, Gtk::PACK_EXPAND_WIDGET);
    feed->show_all();
}

}  // namespace quorvane
