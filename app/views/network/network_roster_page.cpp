#include "app/views/network/network_roster_page.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/stylecontext.h>

#include "app/config/router/records/users.h"
#include "app/models/enums/connection_status.h"
#include "app/providers/network/network_roster_controller.h"
#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/utils/credentials.h"
#include "app/utils/unicode_text.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/shared/user/user_tile.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/async/best_effort.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/virtual_list.h"

namespace quorvane {

namespace {

constexpr int kRosterMaxWidth = 720;
constexpr double kRosterLoadMoreDistance = 240;

bool rosterHasYearHeaders(const NetworkQuery& q) {
    return q.attribute == NetworkAttribute::residency || q.attribute == NetworkAttribute::school;
}

std::size_t rosterKeyIndex(const std::string& key) { return std::stoul(key.substr(key.find(':') + 1)); }

std::string rosterAttributeIcon(NetworkAttribute attribute) {
    switch (attribute) {
        case NetworkAttribute::residency:
            return "workspace_premium";
        case NetworkAttribute::school:
            return "account_balance";
        case NetworkAttribute::specialty:
            return "medical_services";
        case NetworkAttribute::city:
            return "location_on";
        case NetworkAttribute::organization:
            return "business";
    }
    return "group";
}

Gtk::Label* rosterLabel(const std::string& text, const char* styleClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

// A centred column: the icon, the title, then the body and the action when given.
Gtk::Box* rosterMessageColumn(const std::string& icon, const std::string& title, const std::string& body,
                              Gtk::Widget* action) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_hexpand(true);
    box->set_vexpand(true);
    box->set_margin_top(24);
    box->set_margin_bottom(24);
    box->pack_start(*Gtk::make_managed<MIcon>(icon, 40), Gtk::PACK_SHRINK);
    auto* titleLabel = rosterLabel(title, "title");
    titleLabel->set_justify(Gtk::JUSTIFY_CENTER);
    titleLabel->set_xalign(0.5);
    box->pack_start(*titleLabel, Gtk::PACK_SHRINK);
    if (!body.empty()) {
        auto* bodyLabel = rosterLabel(body, "dim-label");
        bodyLabel->set_justify(Gtk::JUSTIFY_CENTER);
        bodyLabel->set_xalign(0.5);
        box->pack_start(*bodyLabel, Gtk::PACK_SHRINK);
    }
    if (action) {
        action->set_halign(Gtk::ALIGN_CENTER);
        box->pack_start(*action, Gtk::PACK_SHRINK);
    }
    return box;
}

std::string rosterPlaceLine(const UserModel& member) {
    std::string place;
    for (const auto& part : {member.city, member.state}) {
        if (!part || text::trim(*part).empty()) continue;
        place += (place.empty() ? "" : ", ") + text::trim(*part);
    }
    std::string line = member.shownPositionLabel().value_or("");
    if (!place.empty()) line += (line.empty() ? "" : " - ") + place;
    return line;
}

// The action on a roster row, following the connection status as it changes.
class RosterRowAction : public Gtk::Box {
public:
    RosterRowAction(platform::ProviderContainer& container, std::string userId, std::string name)
        : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
          container_(container),
          userId_(std::move(userId)),
          name_(std::move(name)) {
        set_valign(Gtk::ALIGN_CENTER);
        set_name("network-roster-action");
        platform::ProviderBinding::watch(*this, container_, connectionStatusProvider(userId_),
                                         [this](ConnectionStatus status) { show(status); });
    }

private:
    void show(ConnectionStatus status) {
        for (auto* child : get_children()) platform::discardChild(*this, *child);
        auto button = [this](const std::string& text, const std::string& tip, std::function<void()> press) {
            auto* b = Gtk::make_managed<Gtk::Button>(text);
            b->get_style_context()->add_class("suggested-action");
            b->get_style_context()->add_class("small-button");
            b->set_tooltip_text(tip);
            a11y::setName(*b, text);
            a11y::setDescription(*b, tip);
            b->signal_clicked().connect(std::move(press));
            pack_start(*b, Gtk::PACK_SHRINK);
        };
        const std::string id = userId_;
        switch (status) {
            case ConnectionStatus::blocked:
                break;
            case ConnectionStatus::outgoingPending: {
                auto* label = Gtk::make_managed<Gtk::Label>("Requested");
                label->get_style_context()->add_class("dim-label");
                a11y::setName(*label, "Connection requested");
                pack_start(*label, Gtk::PACK_SHRINK);
                break;
            }
            case ConnectionStatus::incomingPending:
            case ConnectionStatus::mutualPending:
                button("Accept", name_ + " asked to connect with you", [this, id] {
                    runRelationshipAction(
                        *this, container_, [id](UserRelationshipsController& c) { return c.acceptConnectRequest(id); },
                        "Could not accept the request. Try again.")
                        .ignore();
                });
                break;
            case ConnectionStatus::connected:
                button("Message", "Send a private message to " + name_, [this] {
                    const auto me = platform::read(container_, currentUserProvider);
                    if (me) openDirectMessage(*this, container_, *me, userId_);
                });
                break;
            case ConnectionStatus::none:
                button("Connect", "Follow " + name_ + " and ask them to connect so you can message each other",
                       [this, id] {
                           runRelationshipAction(
                               *this, container_,
                               [id](UserRelationshipsController& c) { return c.sendConnectRequest(id); },
                               "Could not send the request to connect. Try again.")
                               .ignore();
                       });
                break;
        }
        show_all();
    }

    platform::ProviderContainer& container_;
    std::string userId_;
    std::string name_;
};

}  // namespace

std::string networkYearHeaderText(const NetworkPerson& person, const NetworkQuery& query) {
    if (!person.matchYear) return "YEAR NOT LISTED";
    std::string text = "CLASS OF " + std::to_string(*person.matchYear);
    if (query.year && *query.year == *person.matchYear) text += " (SAME CLASS)";
    return text;
}

std::string networkRosterCountLine(int total, const NetworkQuery& query) {
    std::string line = total == 1 ? "1 discoverable member" : std::to_string(total) + " discoverable members";
    if (query.year) line += " - class of " + std::to_string(*query.year) + " first";
    return line;
}

std::vector<std::string> networkRosterRowKeys(const NetworkRosterState& state, const NetworkQuery& query) {
    std::vector<std::string> keys{"header"};
    if (!state.available) {
        keys.push_back("unavailable");
        return keys;
    }
    if (state.people.empty()) {
        keys.push_back("empty");
        return keys;
    }
    if (!state.viewerDiscoverable) keys.push_back("optin");
    const bool years = rosterHasYearHeaders(query);
    for (std::size_t i = 0; i < state.people.size(); ++i) {
        if (years && (i == 0 || state.people[i].matchYear != state.people[i - 1].matchYear))
            keys.push_back("year:" + std::to_string(i));
        keys.push_back("person:" + std::to_string(i));
    }
    keys.push_back("footer");
    return keys;
}

NetworkRosterPage::NetworkRosterPage(platform::ProviderContainer& container, std::optional<NetworkQuery> query)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), query_(std::move(query)) {
    set_name("network-roster-page");
    set_hexpand(true);
    set_vexpand(true);
    const std::string title = query_ ? "People from " + query_->displayLabel() : "People";
    auto* bar = Gtk::make_managed<PageBar>(title, PageBar::backOr(*this, "/"));
    bar->set_name("network-roster-bar");
    bar->title().set_ellipsize(Pango::ELLIPSIZE_END);
    pack_start(*bar, Gtk::PACK_SHRINK);
    stack_ = Gtk::make_managed<Gtk::Stack>();
    stack_->set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    pack_start(*stack_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    if (!query_) {
        shown_ = "no-query";
        auto* message = rosterMessageColumn("link_off", "This link does not point to a list of people.", "", nullptr);
        stack_->add(*message, "no-query");
        message->show_all();
        return;
    }
    platform::ProviderBinding::watch(*this, container_, networkRosterControllerProvider(*query_),
                                     [this](const platform::AsyncValue<NetworkRosterState>& v) { render(v); });
    // A row's action depends on who is signed in: rows bound before the
    // member loaded are bound again.
    platform::ProviderBinding::watch(*this, container_, currentUserProvider, [this](const std::optional<UserModel>& me) {
        std::optional<std::string> id = me ? me->id : std::nullopt;
        if (id == viewerId_) return;
        viewerId_ = std::move(id);
        if (!list_) return;
        for (const std::string& key : list_->keys())
            if (key.rfind("person:", 0) == 0) list_->update(key);
    });
}

NetworkRosterPage::~NetworkRosterPage() { lifetime_.end(); }

void NetworkRosterPage::render(const platform::AsyncValue<NetworkRosterState>& value) {
    auto replace = [this](const std::string& name, Gtk::Widget* content) {
        for (const char* old : {"loading", "error"})
            if (Gtk::Widget* w = stack_->get_child_by_name(old); w && name != old) platform::discardChild(*stack_, *w);
        if (Gtk::Widget* w = stack_->get_child_by_name(name)) platform::discardChild(*stack_, *w);
        stack_->add(*content, name);
        content->show_all();
        stack_->set_visible_child(name);
        shown_ = name;
    };
    if (const NetworkRosterState* s = value.valueOrNull(); s && !(value.hasError() && !value.isLoading())) {
        showRoster(*s);
        return;
    }
    if (value.isLoading()) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->set_size_request(32, 32);
        spinner->start();
        a11y::setName(*spinner, "Loading people");
        replace("loading", spinner);
        return;
    }
    auto* retry = Gtk::make_managed<Gtk::Button>("Retry");
    retry->set_name("network-roster-retry");
    retry->set_relief(Gtk::RELIEF_NONE);
    a11y::setName(*retry, "Retry");
    retry->signal_clicked().connect([this] { platform::invalidate(container_, networkRosterControllerProvider(*query_)); });
    replace("error", rosterMessageColumn("cloud_off", "Could not load people.", "", retry));
}

void NetworkRosterPage::showRoster(const NetworkRosterState& state) {
    state_ = state;
    if (!list_) {
        platform::VirtualList::RowBuilder builder;
        builder.typeOf = [](const std::string&) { return 0; };
        builder.create = [](int) -> Gtk::Widget* { return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0); };
        builder.bind = [this](Gtk::Widget& row, const std::string& key) { bindRow(row, key); };
        builder.estimatedHeight = [](int) { return 72.0; };
        builder.accessibleName = [this](const std::string& key) -> std::string {
            if (key.rfind("person:", 0) == 0) {
                const std::size_t i = rosterKeyIndex(key);
                if (i < state_.people.size()) return state_.people[i].user.displayName();
            }
            if (key.rfind("year:", 0) == 0) {
                const std::size_t i = rosterKeyIndex(key);
                if (i < state_.people.size()) return networkYearHeaderText(state_.people[i], *query_);
            }
            return {};
        };
        platform::VirtualList::Options options;
        options.accessibleName = "People";
        list_ = platform::VirtualList::create(std::move(builder), options);
        list_->widget().set_margin_top(12);
        list_->widget().set_margin_bottom(12);
        list_->widget().set_margin_start(12);
        list_->widget().set_margin_end(12);
        auto alive = lifetime_.token();
        list_->setLoadMore(kRosterLoadMoreDistance, [this, alive] {
            if (alive) maybeLoadMore();
        });
        // At most 720 wide and centred.
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        column->set_halign(Gtk::ALIGN_FILL);
        column->pack_start(list_->widget(), Gtk::PACK_EXPAND_WIDGET);
        column->signal_size_allocate().connect([this](Gtk::Allocation& a) {
            const int side = std::max(0, (a.get_width() - kRosterMaxWidth) / 2) + 12;
            if (list_->widget().get_margin_start() == side) return;
            list_->widget().set_margin_start(side);
            list_->widget().set_margin_end(side);
        });
        auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroll->set_name("network-roster-scroll");
        scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
        scroll->add(*column);
        auto* pull = Gtk::make_managed<platform::PullToRefresh>(*scroll, [this, alive]() -> platform::Future<void> {
            if (!alive) return platform::makeReadyFuture();
            return refresh();
        });
        stack_->add(*pull, "roster");
        pull->show_all();
    }
    for (const char* old : {"loading", "error"})
        if (Gtk::Widget* w = stack_->get_child_by_name(old)) platform::discardChild(*stack_, *w);
    stack_->set_visible_child("roster");
    shown_ = "roster";
    auto keys = networkRosterRowKeys(state_, *query_);
    list_->setKeys(keys);
    for (const auto& k : keys) list_->update(k);
}

platform::Future<void> NetworkRosterPage::refresh() {
    platform::invalidate(container_, networkRosterControllerProvider(*query_));
    return platform::settled(platform::readFuture(container_, networkRosterControllerProvider(*query_)),
                             "network roster refresh");
}

void NetworkRosterPage::maybeLoadMore() {
    if (!query_ || !state_.nextOffset || state_.isLoadingMore || state_.loadMoreFailed) return;
    platform::notifier(container_, networkRosterControllerProvider(*query_))->loadMore().ignore();
}

Gtk::Widget* NetworkRosterPage::optInButton() {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name("network_opt_in_button");
    a11y::setKey(*button, "network_opt_in_button");
    button->get_style_context()->add_class("suggested-action");
    if (optInBusy_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->start();
        button->add(*spinner);
        button->set_sensitive(false);
    } else {
        button->set_label("Make me discoverable");
    }
    a11y::setName(*button, "Make me discoverable");
    button->signal_clicked().connect([this, button] { optIn(button).ignore(); });
    return button;
}

platform::Future<void> NetworkRosterPage::optIn(Gtk::Button* button) {
    if (optInBusy_) co_return;
    auto alive = lifetime_.token();
    platform::SnackbarHost* host = platform::SnackbarHost::of(*button);
    optInBusy_ = true;
    for (const char* k : {"optin", "empty"})
        if (list_) list_->update(k);
    bool failed = false;
    try {
        auto becoming = platform::notifier(container_, networkRosterControllerProvider(*query_))->becomeDiscoverable();
        co_await std::move(becoming);
    } catch (...) {
        failed = true;
    }
    if (failed && host) {
        platform::SnackbarOptions options;
        options.message = "Could not update your privacy setting. Try again from Settings > Privacy & security.";
        options.duration = std::chrono::seconds(4);
        host->showSnackbar(std::move(options));
    }
    if (!alive) co_return;
    optInBusy_ = false;
    for (const char* k : {"optin", "empty"})
        if (list_) list_->update(k);
}

void NetworkRosterPage::bindRow(Gtk::Widget& widget, const std::string& key) {
    auto& row = static_cast<Gtk::Box&>(widget);
    for (auto* child : row.get_children()) platform::discardChild(row, *child);
    row.set_margin_bottom(6);
    const NetworkQuery& q = *query_;
    if (key == "header") {
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        auto* badge = Gtk::make_managed<MIcon>(rosterAttributeIcon(q.attribute), 28);
        badge->get_style_context()->add_class("network-roster-badge");
        line->pack_start(*badge, Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        texts->pack_start(*rosterLabel(q.displayLabel(), "title"), Gtk::PACK_SHRINK);
        if (state_.available)
            texts->pack_start(*rosterLabel(networkRosterCountLine(state_.total, q), "dim-label"), Gtk::PACK_SHRINK);
        line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        row.pack_start(*line, Gtk::PACK_SHRINK);
        row.set_margin_bottom(12);
    } else if (key == "optin") {
        auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        card->set_name("network-opt-in-card");
        card->get_style_context()->add_class("card");
        card->set_border_width(12);
        card->pack_start(*rosterLabel("You are hidden from lists like this", "title"), Gtk::PACK_SHRINK);
        card->pack_start(*rosterLabel("Let other verified dentists find you by school, residency, and specialty. Only "
                                      "signed-in Quorvane members see these lists, and your cases and contact "
                                      "details are never shown."),
                         Gtk::PACK_SHRINK);
        auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        actions->pack_start(*optInButton(), Gtk::PACK_SHRINK);
        auto* privacy = Gtk::make_managed<Gtk::Button>("Privacy settings");
        privacy->set_relief(Gtk::RELIEF_NONE);
        privacy->signal_clicked().connect([this] {
            if (platform::Router* r = platform::routerOf(*this)) {
                ProfileSettingsPageRoute route;
                route.initialTabIndex = 0;
                route.push(*r).ignore();
            }
        });
        actions->pack_start(*privacy, Gtk::PACK_SHRINK);
        card->pack_start(*actions, Gtk::PACK_SHRINK);
        row.pack_start(*card, Gtk::PACK_SHRINK);
        row.set_margin_bottom(12);
    } else if (key.rfind("year:", 0) == 0) {
        const NetworkPerson& person = state_.people.at(rosterKeyIndex(key));
        auto* label = rosterLabel(networkYearHeaderText(person, q), "network-year-header");
        label->set_markup("<span size=\"small\" weight=\"bold\" letter_spacing=\"800\">" +
                          Glib::Markup::escape_text(networkYearHeaderText(person, q)) + "</span>");
        if (q.year && person.matchYear == q.year) label->get_style_context()->add_class("accent");
        a11y::setRole(*label, ATK_ROLE_HEADING);
        a11y::setName(*label, networkYearHeaderText(person, q));
        row.set_margin_top(8);
        row.pack_start(*label, Gtk::PACK_SHRINK);
    } else if (key.rfind("person:", 0) == 0) {
        const UserModel member = state_.people.at(rosterKeyIndex(key)).user;
        const std::string name = member.displayName();
        // The card opens the profile; its action sits beside the opening part,
        // so Tab reaches both.
        auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        card->get_style_context()->add_class("card");
        card->set_size_request(-1, 64);
        auto* opener = Gtk::make_managed<Gtk::Button>();
        opener->set_relief(Gtk::RELIEF_NONE);
        opener->set_name("network-roster-person");
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        line->set_border_width(4);
        line->pack_start(*Gtk::make_managed<CachedImage>(memberAvatarParams(member, 20)), Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        texts->set_valign(Gtk::ALIGN_CENTER);
        auto* nameLine = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        auto* nameLabel = rosterLabel(nameWithCredential(name, member.credential));
        nameLabel->set_line_wrap(false);
        nameLabel->set_ellipsize(Pango::ELLIPSIZE_END);
        nameLine->pack_start(*nameLabel, Gtk::PACK_SHRINK);
        if (member.licensedDentist.value_or(false)) {
            auto* mark = Gtk::make_managed<MIcon>("verified", 16);
            mark->set_tooltip_text("Licensed dentist");
            nameLine->pack_start(*mark, Gtk::PACK_SHRINK);
        }
        texts->pack_start(*nameLine, Gtk::PACK_SHRINK);
        if (const std::string second = rosterPlaceLine(member); !second.empty())
            texts->pack_start(*rosterLabel(second, "dim-label"), Gtk::PACK_SHRINK);
        line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        opener->add(*line);
        card->pack_start(*opener, Gtk::PACK_EXPAND_WIDGET);
        const auto me = platform::read(container_, currentUserProvider);
        if (member.id && !member.id->empty() && me && me->id != member.id) {
            auto* action = Gtk::make_managed<RosterRowAction>(container_, *member.id, name);
            action->set_margin_end(8);
            card->pack_end(*action, Gtk::PACK_SHRINK);
        }
        if (member.id && !member.id->empty()) {
            const std::string id = *member.id;
            a11y::setName(*opener, "Open the profile of " + name);
            opener->signal_clicked().connect([this, id] {
                platform::notifier(container_, allUsersControllerProvider)->loadSingleUser(id).ignore();
                if (platform::Router* r = platform::routerOf(*this)) {
                    PublicProfilePageRoute route;
                    route.uid = id;
                    route.push(*r).ignore();
                }
            });
        } else {
            opener->set_sensitive(false);
        }
        row.pack_start(*card, Gtk::PACK_SHRINK);
    } else if (key == "footer") {
        if (state_.loadMoreFailed) {
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            line->set_halign(Gtk::ALIGN_CENTER);
            line->pack_start(*Gtk::make_managed<Gtk::Label>("Could not load more people."), Gtk::PACK_SHRINK);
            auto* retry = Gtk::make_managed<Gtk::Button>("Retry");
            retry->set_name("network-roster-more-retry");
            retry->set_relief(Gtk::RELIEF_NONE);
            a11y::setName(*retry, "Retry loading more people");
            retry->signal_clicked().connect([this] {
                platform::notifier(container_, networkRosterControllerProvider(*query_))->loadMore().ignore();
            });
            line->pack_start(*retry, Gtk::PACK_SHRINK);
            row.pack_start(*line, Gtk::PACK_SHRINK);
        } else if (state_.isLoadingMore) {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->set_name("network-roster-loading-more");
            spinner->start();
            row.pack_start(*spinner, Gtk::PACK_SHRINK);
        } else {
            row.set_size_request(-1, 24);
        }
    } else if (key == "empty") {
        Gtk::Box* message =
            state_.viewerDiscoverable
                ? rosterMessageColumn("group", "No one else from " + q.displayLabel() + " has opted in yet.",
                                      "You are listed here. Others appear as they opt in.", nullptr)
                : rosterMessageColumn("group", "No one from " + q.displayLabel() + " has opted in yet. Be the first.",
                                      "Other verified dentists who share this will find you here. Your cases and "
                                      "contact details are never shown.",
                                      optInButton());
        message->set_name("network_roster_empty");
        a11y::setKey(*message, "network_roster_empty");
        row.pack_start(*message, Gtk::PACK_SHRINK);
    } else if (key == "unavailable") {
        row.pack_start(*rosterMessageColumn("hourglass_empty", "People lists are not switched on yet.",
                                            "Check back soon.", nullptr),
                       Gtk::PACK_SHRINK);
    }
    row.show_all();
}

}  // namespace quorvane
