#include "app/views/referral/referral_network_view.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "app/config/router/records/users.h"
#include "app/providers/referral/referral_network_providers.h"
#include "app/views/discover/colleague_tile_action.h"
#include "app/views/referral/referral_actions.h"
#include "app/views/spaces/share/refer_to_practice_button.h"
#include "app/views/spaces/share/referral_form_uri.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_card.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

Gtk::Label* centredText(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_halign(Gtk::ALIGN_CENTER);
    return label;
}

Gtk::Button* textButton(const std::string& label, const std::string& key, const std::string& accessible) {
    auto* button = Gtk::make_managed<Gtk::Button>(label);
    button->set_relief(Gtk::RELIEF_NONE);
    button->get_style_context()->add_class("flat");
    button->set_size_request(48, 48);
    a11y::setKey(*button, key);
    a11y::setName(*button, accessible);
    return button;
}

}  // namespace

ReferralNetworkView::ReferralNetworkView(platform::ProviderContainer& container, ScrollWrap wrap)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), wrap_(std::move(wrap)) {
    set_name("referral-network-view");
    platform::ProviderBinding::watch(*this, container_, referralNetworkProvider,
                                     [this](const platform::AsyncValue<ReferralNetwork>& value) {
                                         if (value.hasValue())
                                             showLists(*value.valueOrNull());
                                         else if (value.hasError())
                                             showError();
                                         else
                                             showLoading();
                                     });
}

ReferralNetworkView::~ReferralNetworkView() { lifetime_.end(); }

void ReferralNetworkView::clear() {
    for (auto* child : get_children()) platform::discardChild(*this, *child);
}

void ReferralNetworkView::showLoading() {
    if (shown_ == "loading") return;
    clear();
    shown_ = "loading";
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("referral-network-loading");
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    a11y::setName(*spinner, "Loading your referral network");
    pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
    spinner->show();
}

void ReferralNetworkView::showError() {
    clear();
    shown_ = "error";
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    box->set_name("referral-network-error");
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_valign(Gtk::ALIGN_CENTER);
    box->pack_start(*centredText("Couldn't load your referral network."), Gtk::PACK_SHRINK);
    auto* retry = Gtk::make_managed<Gtk::Button>("Try again");
    a11y::setKey(*retry, "referral_network_retry");
    retry->get_style_context()->add_class("outlined");
    retry->set_halign(Gtk::ALIGN_CENTER);
    retry->signal_clicked().connect([this] { container_.invalidate(referralNetworkProvider.def()); });
    box->pack_start(*retry, Gtk::PACK_SHRINK);
    pack_start(*box, Gtk::PACK_EXPAND_WIDGET);
    box->show_all();
}

void ReferralNetworkView::showLists(const ReferralNetwork& network) {
    clear();
    shown_ = "lists";
    if (network.referTo.empty() && network.referredBy.empty()) {
        auto* none = centredText("Add a colleague from their profile to build your private referral network.");
        none->set_name("referral-network-empty");
        none->set_valign(Gtk::ALIGN_CENTER);
        none->set_margin_start(24);
        none->set_margin_end(24);
        pack_start(*none, Gtk::PACK_EXPAND_WIDGET);
        none->show();
        return;
    }
    auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    rows->set_border_width(12);
    rows->pack_start(*section("I refer to", network.referTo, true, "You have not added anyone yet."), Gtk::PACK_SHRINK);
    rows->pack_start(*section("Refers to me", network.referredBy, false, "No one has added you yet."),
                     Gtk::PACK_SHRINK);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->add(*rows);
    Gtk::Widget& shown = wrap_ ? wrap_(*scroll) : static_cast<Gtk::Widget&>(*scroll);
    pack_start(shown, Gtk::PACK_EXPAND_WIDGET);
    shown.show_all();
}

Gtk::Widget* ReferralNetworkView::section(const std::string& title, const std::vector<ReferralPerson>& people, bool own,
                                          const std::string& emptyText) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->set_name(own ? "referral-refer-to" : "referral-referred-by");
    box->set_margin_bottom(12);
    auto* heading = Gtk::make_managed<Gtk::Label>(title);
    heading->set_halign(Gtk::ALIGN_START);
    heading->get_style_context()->add_class("referral-section-title");
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    box->pack_start(*heading, Gtk::PACK_SHRINK);
    if (people.empty()) {
        auto* empty = Gtk::make_managed<Gtk::Label>(emptyText);
        empty->set_halign(Gtk::ALIGN_START);
        empty->get_style_context()->add_class("dim-label");
        box->pack_start(*empty, Gtk::PACK_SHRINK);
    }
    for (const ReferralPerson& person : people) box->pack_start(*personRow(person, own), Gtk::PACK_SHRINK);
    return box;
}

Gtk::Widget* ReferralNetworkView::personRow(const ReferralPerson& person, bool own) {
    const std::string name = person.displayName();
    const std::string subtitle = person.subtitle();
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);

    auto* open = Gtk::make_managed<Gtk::Button>();
    open->set_relief(Gtk::RELIEF_NONE);
    open->get_style_context()->add_class("flat");
    open->set_size_request(-1, 48);
    open->set_name("referral-open-profile");
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* nameLabel = Gtk::make_managed<Gtk::Label>(name);
    nameLabel->set_halign(Gtk::ALIGN_START);
    nameLabel->set_ellipsize(Pango::ELLIPSIZE_END);
    nameLabel->get_style_context()->add_class("heading");
    texts->pack_start(*nameLabel, Gtk::PACK_SHRINK);
    if (!subtitle.empty()) {
        auto* sub = Gtk::make_managed<Gtk::Label>(subtitle);
        sub->set_halign(Gtk::ALIGN_START);
        sub->set_ellipsize(Pango::ELLIPSIZE_END);
        sub->get_style_context()->add_class("dim-label");
        texts->pack_start(*sub, Gtk::PACK_SHRINK);
    }
    open->add(*texts);
    a11y::setName(*open, subtitle.empty() ? name : name + ", " + subtitle);
    a11y::setDescription(*open, "Opens " + name + "'s profile");
    const std::string id = person.id;
    open->signal_clicked().connect([this, id] {
        if (platform::Router* r = platform::routerOf(*this)) {
            PublicProfilePageRoute route;
            route.uid = id;
            route.push(*r).ignore();
        }
    });
    content->pack_start(*open, Gtk::PACK_SHRINK);

    // A flow box would give each action a column as wide as the widest.
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->set_halign(Gtk::ALIGN_START);
    auto add = [actions](Gtk::Widget& widget) {
        widget.set_valign(Gtk::ALIGN_CENTER);
        actions->pack_start(widget, Gtk::PACK_SHRINK);
    };
    add(*Gtk::make_managed<ColleagueTileAction>(container_, id, name));
    if (referralFormUri(person.referralFormUrl)) {
        ReferToPracticeButton::Params refer;
        refer.practiceName = name;
        refer.referralFormUrl = person.referralFormUrl;
        refer.label = "Refer";
        refer.key = "referral_refer_" + id;
        auto* button = Gtk::make_managed<ReferToPracticeButton>(std::move(refer));
        button->set_margin_top(0);
        add(*button);
    }
    auto alive = lifetime_.token();
    if (!own && person.followId) {
        auto* hide = textButton("Hide", "referral_hide_" + id, "Hide " + name + " from my Refers to me list");
        hide->signal_clicked().connect([this, alive, person] {
            if (alive) hideReferral(*this, container_, person).ignore();
        });
        add(*hide);
    }
    if (own) {
        auto* remove = textButton("Remove", "referral_remove_" + id, "Remove " + name + " from my referral network");
        remove->signal_clicked().connect([this, alive, id] {
            if (alive) removeFromReferralNetwork(*this, container_, id).ignore();
        });
        add(*remove);
    }
    content->pack_start(*actions, Gtk::PACK_SHRINK);

    MCard::Params card;
    card.child = content;
    card.padding = EdgeInsets::all(8);
    auto* row = Gtk::make_managed<MCard>(std::move(card));
    a11y::setKey(*row, "referral_row_" + id);
    return row;
}

}  // namespace quorvane
