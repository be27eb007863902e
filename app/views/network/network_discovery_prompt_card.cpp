#include "app/views/network/network_discovery_prompt_card.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/providers/network/network_roster.h"
#include "app/providers/network/network_roster_controller.h"
#include "app/providers/user/current_user_controller.h"
#include "app/views/network/shared_training.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_chip.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/best_effort.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"
#include "platform/ui/chip_row.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

namespace {

void showPromptSnackbar(platform::SnackbarHost* host, const std::string& message) {
    if (!host) return;
    platform::SnackbarOptions options;
    options.message = message;
    options.duration = std::chrono::seconds(4);
    host->showSnackbar(std::move(options));
}

}  // namespace

NetworkDiscoveryPromptCard::NetworkDiscoveryPromptCard(platform::ProviderContainer& container, UserModel user)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), user_(std::move(user)) {
    set_name("network-discovery-prompt-slot");
    render();
}

NetworkDiscoveryPromptCard::~NetworkDiscoveryPromptCard() { lifetime_.end(); }

// A member without id, or a store that holds something else under the key
// or is not there, counts as dismissed; a key never written does not.
bool NetworkDiscoveryPromptCard::dismissedBefore() const {
    if (!user_.id || user_.id->empty()) return true;
    std::shared_ptr<platform::Preferences> prefs = platform::read(container_, sharedPreferencesProvider);
    if (!prefs) return true;
    const std::string key = networkPromptDismissedKey(*user_.id);
    if (!prefs->containsKey(key)) return false;
    return prefs->getBool(key).value_or(true);
}

void NetworkDiscoveryPromptCard::render() {
    if (card_) platform::discardChild(*this, *card_);
    card_ = nullptr;
    dismiss_ = nullptr;
    optIn_ = nullptr;
    const std::vector<std::string> labels = discoverableAttributeLabels(user_);
    if (hidden_ || user_.networkDiscoverable.value_or(false) || dismissedBefore() || labels.empty()) {
        hide();
        return;
    }
    card_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    card_->set_name("network_discovery_prompt");
    a11y::setKey(*card_, "network_discovery_prompt");
    card_->get_style_context()->add_class("card");
    card_->set_border_width(12);
    card_->set_margin_top(12);

    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    top->pack_start(*Gtk::make_managed<MIcon>("group_add", 24), Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>("Let classmates and co-residents find you");
    title->set_xalign(0);
    title->set_line_wrap(true);
    title->get_style_context()->add_class("title");
    top->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    dismiss_ = Gtk::make_managed<Gtk::Button>();
    dismiss_->set_name("network-discovery-prompt-dismiss");
    dismiss_->set_relief(Gtk::RELIEF_NONE);
    dismiss_->set_valign(Gtk::ALIGN_START);
    dismiss_->add(*Gtk::make_managed<MIcon>("close", 18));
    dismiss_->set_tooltip_text("Dismiss");
    a11y::setName(*dismiss_, "Dismiss");
    dismiss_->set_sensitive(!busy_);
    dismiss_->signal_clicked().connect([this] { dismiss(); });
    top->pack_end(*dismiss_, Gtk::PACK_SHRINK);
    card_->pack_start(*top, Gtk::PACK_SHRINK);

    auto* body = Gtk::make_managed<Gtk::Label>(
        "Other verified dentists could find you in the lists behind these on your profile. Only signed-in Quorvane "
        "members see them; your cases and contact details are never shown.");
    body->set_xalign(0);
    body->set_line_wrap(true);
    body->get_style_context()->add_class("dim-label");
    card_->pack_start(*body, Gtk::PACK_SHRINK);

    auto* chips = Gtk::make_managed<platform::ChipRow>(6, 6);
    chips->set_name("network-discovery-prompt-labels");
    for (const std::string& label : labels) chips->append(*Gtk::make_managed<MChip>(MChip::Params{.label = label}));
    card_->pack_start(*chips, Gtk::PACK_SHRINK);

    optIn_ = Gtk::make_managed<Gtk::Button>();
    optIn_->set_name("network-discovery-prompt-opt-in");
    optIn_->set_halign(Gtk::ALIGN_START);
    optIn_->get_style_context()->add_class("suggested-action");
    if (busy_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->start();
        optIn_->add(*spinner);
        optIn_->set_sensitive(false);
    } else {
        optIn_->set_label("Make me discoverable");
    }
    a11y::setName(*optIn_, "Make me discoverable");
    optIn_->signal_clicked().connect([this] { becomeDiscoverable().ignore(); });
    card_->pack_start(*optIn_, Gtk::PACK_SHRINK);

    pack_start(*card_, Gtk::PACK_SHRINK);
    show_all();
}

void NetworkDiscoveryPromptCard::dismiss() {
    if (busy_) return;
    hidden_ = true;
    render();
    if (!user_.id || user_.id->empty()) return;
    if (std::shared_ptr<platform::Preferences> prefs = platform::read(container_, sharedPreferencesProvider))
        prefs->setBool(networkPromptDismissedKey(*user_.id), true).ignore();
}

platform::Future<void> NetworkDiscoveryPromptCard::becomeDiscoverable() {
    if (busy_ || !user_.id || user_.id->empty()) co_return;
    auto alive = lifetime_.token();
    platform::SnackbarHost* host = platform::SnackbarHost::of(*this);
    platform::WidgetWatch hostWatch;
    if (host) hostWatch = platform::WidgetWatch(*host);
    platform::ProviderContainer& container = container_;
    busy_ = true;
    render();
    bool failed = false;
    try {
        auto enabling = enableNetworkDiscovery(platform::notifier(container, vexoInstanceProvider(std::nullopt)),
                                               *user_.id);
        co_await std::move(enabling);
    } catch (...) {
        failed = true;
    }
    if (!hostWatch.get()) host = nullptr;
    if (failed) {
        showPromptSnackbar(host, "Could not update your privacy setting. Try again from Settings > Privacy.");
    } else {
        if (alive) hidden_ = true;
        // The opt-in holds whether or not the member is read again now.
        auto reading = platform::notifier(container, currentUserControllerProvider)->refreshCurrentUser();
        auto refreshing = platform::settled(std::move(reading), "member refresh after the opt-in");
        co_await std::move(refreshing);
        if (!hostWatch.get()) host = nullptr;
        showPromptSnackbar(host, "You are now discoverable. Change this any time in Settings > Privacy & security.");
    }
    if (!alive) co_return;
    busy_ = false;
    render();
}

}  // namespace quorvane
