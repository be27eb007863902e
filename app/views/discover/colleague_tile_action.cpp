#include "app/views/discover/colleague_tile_action.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/shared/user/user_tile.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

std::optional<TileButtonLook> tileButtonLookFor(ConnectionStatus status, const std::string& displayName) {
    switch (status) {
        case ConnectionStatus::blocked:
            return std::nullopt;
        case ConnectionStatus::incomingPending:
        case ConnectionStatus::mutualPending:
            return TileButtonLook{"Accept", "colleague_action_accept",
                                  "Accept the request to connect from " + displayName, true, false};
        case ConnectionStatus::outgoingPending:
            return TileButtonLook{"Requested", "colleague_action_requested",
                                  "Request to connect sent to " + displayName + ". Opens withdraw.", false, true};
        case ConnectionStatus::connected:
            return TileButtonLook{"Message", "colleague_action_message", "Send a private message to " + displayName,
                                  false, false};
        case ConnectionStatus::none:
            break;
    }
    return TileButtonLook{"Connect", "colleague_action_connect", "Send " + displayName + " a request to connect", true,
                          false};
}

platform::Future<bool> confirmWithdrawRequest(Gtk::Widget& context, const std::string& displayName) {
    platform::ConfirmationOptions options;
    options.title = "Withdraw request?";
    options.message = "Your request to connect with " + displayName + " will be cancelled.";
    options.confirmLabel = "Withdraw";
    options.cancelLabel = "Keep";
    return platform::showConfirmationDialog(context, std::move(options));
}

ColleagueTileAction::ColleagueTileAction(platform::ProviderContainer& container, std::string userId,
                                         std::string displayName)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      container_(container),
      userId_(std::move(userId)),
      displayName_(std::move(displayName)) {
    set_valign(Gtk::ALIGN_CENTER);
    button_ = Gtk::make_managed<Gtk::Button>();
    label_ = Gtk::make_managed<Gtk::Label>();
    label_->set_ellipsize(Pango::ELLIPSIZE_END);
    label_->set_single_line_mode(true);
    a11y::exclude(*label_);
    button_->add(*label_);
    button_->set_size_request(-1, 48);
    button_->get_style_context()->add_class("colleague-tile-button");
    button_->signal_clicked().connect([this] { press(); });
    pack_start(*button_, Gtk::PACK_SHRINK);
    show_all();
    platform::ProviderBinding::watch(*this, container_, connectionStatusProvider(userId_),
                                     [this](ConnectionStatus status) { showStatus(status); });
}

void ColleagueTileAction::showStatus(ConnectionStatus status) {
    status_ = status;
    const auto look = tileButtonLookFor(status, displayName_);
    button_->set_visible(look.has_value());
    if (!look) return;
    label_->set_text(look->label);
    button_->set_name(look->key);
    a11y::setKey(*button_, look->key);
    a11y::setName(*button_, look->semanticLabel);
    auto style = button_->get_style_context();
    for (const char* c : {"suggested-action", "subtle", "outlined"}) style->remove_class(c);
    style->add_class(look->filled ? "suggested-action" : look->subtle ? "subtle" : "outlined");
}

void ColleagueTileAction::press() {
    auto& sentry = SentryService::instance();
    const std::string id = userId_;
    switch (status_) {
        case ConnectionStatus::blocked:
            return;
        case ConnectionStatus::incomingPending:
        case ConnectionStatus::mutualPending:
            sentry.captureUIEvent("AcceptConnectRequestButtonPressed");
            runRelationshipAction(
                *this, container_, [id](UserRelationshipsController& c) { return c.acceptConnectRequest(id); },
                "Could not accept the request. Try again.")
                .ignore();
            return;
        case ConnectionStatus::outgoingPending:
            withdraw().ignore();
            return;
        case ConnectionStatus::connected: {
            sentry.captureUIEvent("ColleagueTileMessagePressed");
            const auto me = platform::read(container_, currentUserProvider);
            if (me) openDirectMessage(*this, container_, *me, userId_);
            return;
        }
        case ConnectionStatus::none:
            break;
    }
    sentry.captureUIEvent("ConnectButtonPressed");
    runRelationshipAction(
        *this, container_, [id](UserRelationshipsController& c) { return c.sendConnectRequest(id); },
        "Could not send the request to connect. Try again.")
        .ignore();
}

platform::Future<void> ColleagueTileAction::withdraw() {
    auto alive = lifetime_.token();
    auto asking = confirmWithdrawRequest(*this, displayName_);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !alive) co_return;
    SentryService::instance().captureUIEvent("CancelConnectButtonPressed");
    const std::string id = userId_;
    auto running = runRelationshipAction(
        *this, container_, [id](UserRelationshipsController& c) { return c.withdrawConnectRequest(id); },
        "Could not withdraw the request. Try again.");
    co_await std::move(running);
}

}  // namespace quorvane
