#include "app/views/invites/referral_network_list_view.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "app/repositories/invite/referral_network.h"
#include "app/views/discover/colleague_tile_action.h"
#include "app/views/shared/user/user_tile.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

ReferralNetworkListView::ReferralNetworkListView(platform::ProviderContainer& container, ScrollWrap wrap)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), wrap_(std::move(wrap)) {
    set_name("referral-network-list");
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

void ReferralNetworkListView::clear() {
    for (auto* child : get_children()) platform::discardChild(*this, *child);
}

void ReferralNetworkListView::showLoading() {
    if (shown_ == "loading") return;
    clear();
    shown_ = "loading";
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("referral-network-loading");
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
    spinner->show();
}

void ReferralNetworkListView::showError() {
    clear();
    shown_ = "error";
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    box->set_name("referral-network-error");
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_valign(Gtk::ALIGN_CENTER);
    box->pack_start(*Gtk::make_managed<Gtk::Label>("Couldn't load your referral network."), Gtk::PACK_SHRINK);
    auto* retry = Gtk::make_managed<Gtk::Button>("Try again");
    retry->set_name("referral-network-retry");
    retry->set_halign(Gtk::ALIGN_CENTER);
    retry->signal_clicked().connect([this] { container_.invalidate(referralNetworkProvider.def()); });
    box->pack_start(*retry, Gtk::PACK_SHRINK);
    pack_start(*box, Gtk::PACK_EXPAND_WIDGET);
    box->show_all();
}

void ReferralNetworkListView::showLists(const ReferralNetwork& network) {
    clear();
    shown_ = "lists";
    auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    rows->set_border_width(12);
    auto section = [&](const char* key, const char* title, const std::vector<UserModel>& people) {
        if (people.empty()) return;
        auto* heading = Gtk::make_managed<Gtk::Label>(title);
        heading->set_name(key);
        heading->set_halign(Gtk::ALIGN_START);
        heading->set_margin_top(rows->get_children().empty() ? 0 : 12);
        heading->get_style_context()->add_class("dim-label");
        rows->pack_start(*heading, Gtk::PACK_SHRINK);
        for (const UserModel& person : people) {
            const std::string id = person.id.value_or("");
            auto* action = Gtk::make_managed<ColleagueTileAction>(container_, id, person.displayName());
            auto* tile = Gtk::make_managed<UserTile>(person, 72, action);
            tile->set_name("referral-person");
            rows->pack_start(*tile, Gtk::PACK_SHRINK);
        }
    };
    section("referral-refer-to", "You refer to", network.referTo);
    section("referral-referred-by", "Refers to you", network.referredBy);
    if (network.referTo.empty() && network.referredBy.empty()) {
        auto* none = Gtk::make_managed<Gtk::Label>("No referrals yet.");
        none->set_name("referral-network-empty");
        none->get_style_context()->add_class("dim-label");
        rows->pack_start(*none, Gtk::PACK_SHRINK);
    }
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->add(*rows);
    Gtk::Widget& shown = wrap_ ? wrap_(*scroll) : static_cast<Gtk::Widget&>(*scroll);
    pack_start(shown, Gtk::PACK_EXPAND_WIDGET);
    shown.show_all();
}

}  // namespace quorvane
