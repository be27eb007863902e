#include "app/views/referral/profile_referral_section.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "app/providers/referral/referral_network_providers.h"
#include "app/views/referral/referral_actions.h"
#include "app/views/spaces/share/refer_to_practice_button.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

Gtk::Box* iconAndText(const char* icon, const std::string& text) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    row->pack_start(*image, Gtk::PACK_SHRINK);
    row->pack_start(*Gtk::make_managed<Gtk::Label>(text), Gtk::PACK_SHRINK);
    return row;
}

}  // namespace

ProfileReferralSection::ProfileReferralSection(platform::ProviderContainer& container, std::string colleagueId,
                                               std::string displayName)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      colleagueId_(std::move(colleagueId)),
      name_(std::move(displayName)) {
    set_name("profile-referral-section");
    set_no_show_all(true);
    platform::ProviderBinding::watch(*this, container_, referralNetworkProvider,
                                     [this](const platform::AsyncValue<ReferralNetwork>& value) {
                                         show(value.hasValue() ? value.valueOrNull() : nullptr);
                                     });
}

ProfileReferralSection::~ProfileReferralSection() { lifetime_.end(); }

void ProfileReferralSection::show(const ReferralNetwork* network) {
    const std::string part = !network || !network->enabled ? "none"
                             : network->refersTo(colleagueId_) ? "in-network"
                                                               : "add";
    for (auto* child : get_children()) platform::discardChild(*this, *child);
    add_ = nullptr;
    shown_ = part;
    if (part == "none") {
        hide();
        return;
    }
    set_margin_top(8);
    if (part == "in-network") {
        auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        chip->get_style_context()->add_class("chip");
        chip->get_style_context()->add_class("profile-referral-chip");
        chip->set_halign(Gtk::ALIGN_START);
        chip->pack_start(*iconAndText("object-select-symbolic", "In your referral network"), Gtk::PACK_SHRINK);
        a11y::setKey(*chip, "profile_referral_in_network");
        a11y::merge(*chip, name_ + " is in your referral network");
        pack_start(*chip, Gtk::PACK_SHRINK);
        const ReferralPerson* person = network->person(colleagueId_);
        ReferToPracticeButton::Params refer;
        refer.practiceName = name_;
        refer.referralFormUrl = person ? person->referralFormUrl : std::nullopt;
        refer.label = "Refer to " + name_;
        refer.key = "profile_refer_to_person";
        pack_start(*Gtk::make_managed<ReferToPracticeButton>(std::move(refer)), Gtk::PACK_SHRINK);
    } else {
        add_ = Gtk::make_managed<Gtk::Button>();
        add_->get_style_context()->add_class("chip");
        add_->get_style_context()->add_class("profile-referral-chip");
        add_->set_halign(Gtk::ALIGN_START);
        add_->set_size_request(-1, 40);
        add_->add(*iconAndText("list-add-symbolic", "Add to my referral network"));
        a11y::setKey(*add_, "profile_referral_add");
        a11y::merge(*add_, "Add " + name_ + " to my referral network");
        auto alive = lifetime_.token();
        add_->signal_clicked().connect([this, alive] {
            if (alive) addToReferralNetwork(*this, container_, colleagueId_).ignore();
        });
        pack_start(*add_, Gtk::PACK_SHRINK);
    }
    set_no_show_all(false);
    show_all();
}

}  // namespace quorvane
