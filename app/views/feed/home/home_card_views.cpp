#include "app/views/feed/home/home_card_views.h"

#include <nlohmann/json.hpp>

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include "app/config/router/records/feature_locations.h"
#include "app/config/router/records/users.h"
#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/feed/home/for_you.h"
#include "app/views/shared/user/user_tile.h"
#include "app/services/product_events/product_events_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

void homeCardEvent(platform::ProviderContainer* c, const std::string& name, const nlohmann::ordered_json& props = {}) {
    if (!c) return;
    try {
        auto client = platform::read(*c, productEventsClientProvider);
        if (!client) return;
        if (props.is_object())
            client->track(name, props);
        else
            client->track(name);
    } catch (...) {
    }
}

// Follow, or "Following" once the member follows the person.
Gtk::Widget* personFollowButton(platform::ProviderContainer& container, const PersonSuggestion& person) {
    auto* holder = Gtk::make_managed<Gtk::Box>();
    auto* button = Gtk::make_managed<Gtk::Button>("Follow");
    button->set_name(peopleSuggestionFollowKey(person.id));
    button->set_size_request(-1, 48);
    button->set_halign(Gtk::ALIGN_START);
    a11y::setName(*button, "Follow " + person.name);
    platform::ProviderContainer* c = &container;
    const std::string id = person.id;
    const std::string reason = person.reason;
    button->signal_clicked().connect([button, c, id, reason] {
        runRelationshipAction(
            *button, *c,
            [c, id, reason](UserRelationshipsController& rel) -> platform::Future<void> {
                return rel.followUser(id).then([c, reason] {
                    nlohmann::ordered_json props = {{"surface", "home_card"}};
                    if (suggestionReasonIsToken(reason)) props["reason"] = reason;
                    homeCardEvent(c, "suggestion_followed", props);
                });
            },
            "Could not follow. Try again.")
            .ignore();
    });
    holder->pack_start(*button, Gtk::PACK_SHRINK);
    platform::ProviderBinding::watch(*holder, container, isFollowingProvider(person.id), [button, name = person.name](bool following) {
        button->set_label(following ? "Following" : "Follow");
        button->set_sensitive(!following);
        a11y::setName(*button, following ? std::string("Following") : "Follow " + name);
    });
    return holder;
}

void clearChildren(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
}

// The cards' rounded outline, in the theme's own colours.
void styleHomeCard(Gtk::Widget& card) {
    static Glib::RefPtr<Gtk::CssProvider> css = [] {
        auto p = Gtk::CssProvider::create();
        p->load_from_data(
            ".home-card { border: 1px solid alpha(currentColor, 0.16); border-radius: 12px; margin: 8px 12px; padding: 4px 8px; }"
            ".home-card-title { font-weight: bold; }");
        return p;
    }();
    card.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

Gtk::Box* homeCardFrame(const std::string& key, const std::string& label, const std::string& title,
                        const std::string& dismissKey, std::function<void()> onDismiss) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    card->set_name(key);
    card->get_style_context()->add_class("home-card");
    styleHomeCard(*card);
    card->set_border_width(12);
    a11y::setName(*card, label);
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* t = Gtk::make_managed<Gtk::Label>(title);
    t->set_name(key + ".title");
    t->set_xalign(0);
    t->get_style_context()->add_class("home-card-title");
    styleHomeCard(*t);
    head->pack_start(*t, Gtk::PACK_EXPAND_WIDGET);
    auto* close = Gtk::make_managed<Gtk::Button>();
    close->set_name(dismissKey);
    close->set_relief(Gtk::RELIEF_NONE);
    close->set_tooltip_text("Dismiss");
    a11y::setName(*close, "Dismiss");
    // The icon font's glyphs, not the icon theme's: the theme, once looked
    // into, stays loaded (some 1.5 MB).
    close->add(*Gtk::make_managed<MIcon>("close", 16));
    close->signal_clicked().connect(std::move(onDismiss));
    head->pack_end(*close, Gtk::PACK_SHRINK);
    card->pack_start(*head, Gtk::PACK_SHRINK);
    return card;
}

}  // namespace

FirstWeekChecklistCard::FirstWeekChecklistCard(platform::ProviderContainer* container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("home.firstWeek.slot");
    if (container) start(*container);
}

FirstWeekChecklistCard::~FirstWeekChecklistCard() { lifetime_.end(); }

void FirstWeekChecklistCard::on_map() {
    Gtk::Box::on_map();
    if (container_) return;
    if (auto* c = platform::ProviderScope::of(*this)) start(*c);
}

void FirstWeekChecklistCard::start(platform::ProviderContainer& container) {
    container_ = &container;
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container, firstWeekChecklistProvider,
                                     [this, alive](const std::optional<std::set<FirstWeekItem>>& s) {
                                         if (alive) showState(s);
                                     });
}

void FirstWeekChecklistCard::showState(const std::optional<std::set<FirstWeekItem>>& state) {
    state_ = state;
    clearChildren(*this);
    if (!state) {
        hide();
        return;
    }
    const std::set<FirstWeekItem> done = *state;
    auto alive = lifetime_.token();
    auto* card = homeCardFrame("home.firstWeek", "Get started",
                               "Get started · " + std::to_string(done.size()) + " of 4", "home.firstWeek.dismiss",
                               [this, alive] {
                                   if (alive) dismiss();
                               });
    for (FirstWeekItem item : kFirstWeekItems) {
        const bool isDone = done.count(item) > 0;
        auto* row = Gtk::make_managed<Gtk::Button>();
        row->set_name(std::string("home.firstWeek.") + firstWeekItemKey(item));
        row->set_relief(Gtk::RELIEF_NONE);
        row->set_sensitive(!isDone);
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* mark = Gtk::make_managed<MIcon>(isDone ? "check_circle" : "radio_button_unchecked", 16);
        line->pack_start(*mark, Gtk::PACK_SHRINK);
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_xalign(0);
        if (isDone) {
            label->set_markup("<s>" + Glib::Markup::escape_text(firstWeekItemLabel(item)) + "</s>");
            label->get_style_context()->add_class("dim-label");
        } else {
            label->set_text(firstWeekItemLabel(item));
        }
        line->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
        if (!isDone) {
            auto* chevron = Gtk::make_managed<MIcon>("chevron_right", 16);
            line->pack_end(*chevron, Gtk::PACK_SHRINK);
            row->signal_clicked().connect([this, alive, item] {
                if (alive) tapItem(item);
            });
        }
        row->add(*line);
        a11y::setName(*row, firstWeekItemLabel(item));
        card->pack_start(*row, Gtk::PACK_SHRINK);
    }
    pack_start(*card, Gtk::PACK_SHRINK);
    show_all();
    if (!shownReported_) {
        shownReported_ = true;
        platform::ProviderContainer* c = container_;
        const int n = static_cast<int>(done.size());
        platform::EventLoop::current().post([alive, c, n] {
            if (alive) homeCardEvent(c, "first_week_checklist_shown", {{"done", n}});
        });
    }
}

void FirstWeekChecklistCard::tapItem(FirstWeekItem item) {
    if (state_ && state_->count(item)) return;
    homeCardEvent(container_, "first_week_checklist_item_tapped", {{"item", firstWeekItemKey(item)}});
    std::string location;
    switch (item) {
        case FirstWeekItem::photo:
        case FirstWeekItem::practice: {
            ProfileSettingsPageRoute r;
            r.initialTabIndex = item == FirstWeekItem::photo ? 0 : 2;
            location = r.location();
            break;
        }
        case FirstWeekItem::follow: {
            auto member = container_ ? platform::read(*container_, currentUserProvider) : std::nullopt;
            location = member ? peopleLocationFor(*member) : std::string("/?tab=colleagues");
            break;
        }
        case FirstWeekItem::certificate: location = FeatureLocations::credentials(); break;
    }
    if (platform::Router* r = platform::routerOf(*this)) r->push(location).ignore();
}

void FirstWeekChecklistCard::dismiss() {
    homeCardEvent(container_, "first_week_checklist_dismissed");
    if (container_) platform::notifier(*container_, firstWeekChecklistDismissedProvider)->dismiss();
}

PeopleSuggestionsCard::PeopleSuggestionsCard(bool inSideColumn, platform::ProviderContainer* container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), inSideColumn_(inSideColumn) {
    set_name("home.peopleSuggestions.slot");
    if (container) start(*container);
}

PeopleSuggestionsCard::~PeopleSuggestionsCard() { lifetime_.end(); }

void PeopleSuggestionsCard::on_map() {
    Gtk::Box::on_map();
    if (container_) return;
    if (auto* c = platform::ProviderScope::of(*this)) start(*c);
}

void PeopleSuggestionsCard::start(platform::ProviderContainer& container) {
    container_ = &container;
    auto alive = lifetime_.token();
    auto again = [this, alive](const auto&) {
        if (alive) render();
    };
    platform::ProviderBinding::watch(*this, container, peopleSuggestionsEnabledProvider, again);
    platform::ProviderBinding::watch(*this, container, peopleSuggestionsDismissedProvider, again);
    platform::ProviderBinding::watch(*this, container, peopleYouMayKnowProvider, again);
}

void PeopleSuggestionsCard::render() {
    if (!container_) return;
    // Reading a provider may build it and call this again: the reads come
    // first, and a nested call leaves the drawing to the outer one.
    if (rendering_) return;
    rendering_ = true;
    const bool on = platform::read(*container_, peopleSuggestionsEnabledProvider);
    const bool dismissed = platform::read(*container_, peopleSuggestionsDismissedProvider);
    const auto people = platform::read(*container_, peopleYouMayKnowProvider);
    rendering_ = false;
    clearChildren(*this);
    shown_ = 0;
    std::vector<PersonSuggestion> shown;
    if (people.valueOrNull() && !people.hasError()) shown = *people.valueOrNull();
    if (shown.size() > kPeopleSuggestionsShown) shown.resize(kPeopleSuggestionsShown);
    if (!on || dismissed || shown.empty()) {
        hide();
        return;
    }
    auto alive = lifetime_.token();
    auto* card = homeCardFrame("home.peopleSuggestions", "People you may know", "People you may know",
                               "home.peopleSuggestions.dismiss", [this, alive] {
                                   if (alive) dismiss();
                               });
    if (inSideColumn_) card->set_border_width(0);
    auto* tiles = Gtk::make_managed<Gtk::Box>(inSideColumn_ ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL,
                                              8);
    for (const PersonSuggestion& p : shown) {
        auto* tile = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        tile->set_name("home.peopleSuggestions.person." + p.id);
        tile->get_style_context()->add_class("person-tile");
        auto* name = Gtk::make_managed<Gtk::Label>(p.credential ? p.name + ", " + *p.credential : p.name);
        name->set_xalign(0);
        name->set_ellipsize(Pango::ELLIPSIZE_END);
        tile->pack_start(*name, Gtk::PACK_SHRINK);
        tile->pack_end(*personFollowButton(*container_, p), Gtk::PACK_SHRINK);
        if (!p.detail.empty()) {
            auto* detail = Gtk::make_managed<Gtk::Label>(p.detail);
            detail->set_xalign(0);
            detail->get_style_context()->add_class("dim-label");
            tile->pack_start(*detail, Gtk::PACK_SHRINK);
        }
        tiles->pack_start(*tile, Gtk::PACK_SHRINK);
    }
    if (inSideColumn_) {
        card->pack_start(*tiles, Gtk::PACK_SHRINK);
    } else {
        auto* row = Gtk::make_managed<Gtk::ScrolledWindow>();
        row->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
        row->set_size_request(-1, 128);
        row->add(*tiles);
        card->pack_start(*row, Gtk::PACK_SHRINK);
    }
    pack_start(*card, Gtk::PACK_SHRINK);
    shown_ = shown.size();
    show_all();
    if (!shownReported_) {
        shownReported_ = true;
        platform::ProviderContainer* c = container_;
        const int n = static_cast<int>(shown_);
        platform::EventLoop::current().post([alive, c, n] {
            if (alive) homeCardEvent(c, "people_suggestions_shown", {{"count", n}});
        });
    }
}

void PeopleSuggestionsCard::dismiss() {
    homeCardEvent(container_, "people_suggestions_dismissed");
    if (container_) platform::notifier(*container_, peopleSuggestionsDismissedProvider)->dismiss();
}

}  // namespace quorvane

namespace quorvane {

ForYouStripLayout::ForYouStripLayout(std::vector<Gtk::Widget*> tiles)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), tiles_(std::move(tiles)) {
    set_name("home.forYou");
    for (Gtk::Widget* t : tiles_) t->reference();
    arrange(false);
}

ForYouStripLayout::~ForYouStripLayout() {
    lifetime_.end();
    for (Gtk::Widget* t : tiles_) {
        if (auto* parent = t->get_parent()) parent->remove(*t);
        t->unreference();
    }
}

void ForYouStripLayout::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    const bool scrolls = allocation.get_width() < kRowMinWidth;
    if (arranged_ && scrolls == scrolls_) return;
    auto alive = lifetime_.token();
    // Not inside the allocation: the new arrangement is measured next frame.
    platform::EventLoop::current().post([this, alive, scrolls] {
        if (alive) arrange(scrolls);
    });
    arranged_ = true;
    scrolls_ = scrolls;
}

void ForYouStripLayout::arrange(bool scrolls) {
    scrolls_ = scrolls;
    for (Gtk::Widget* t : tiles_)
        if (auto* parent = t->get_parent()) parent->remove(*t);
    clearChildren(*this);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_name("home.forYou.row");
    row->set_homogeneous(!scrolls);
    for (Gtk::Widget* t : tiles_) {
        t->set_size_request(scrolls ? 264 : -1, scrolls ? 92 : 80);
        row->pack_start(*t, scrolls ? Gtk::PACK_SHRINK : Gtk::PACK_EXPAND_WIDGET);
    }
    if (scrolls) {
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_name("home.forYou.scroller");
        scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
        scroller->add(*row);
        pack_start(*scroller, Gtk::PACK_SHRINK);
    } else {
        pack_start(*row, Gtk::PACK_SHRINK);
    }
    show_all();
}

}  // namespace quorvane
