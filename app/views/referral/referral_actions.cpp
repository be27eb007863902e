#include "app/views/referral/referral_actions.h"

#include "app/providers/referral/referral_network_providers.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/state/providers.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

using Host = std::shared_ptr<platform::SnackbarHost*>;

Host hostOf(Gtk::Widget& context) { return platform::watchedSnackbarHost(platform::SnackbarHost::of(context)); }

void say(const Host& host, std::string message) {
    if (!host || *host == nullptr) return;
    (*host)->hideCurrentSnackbar();
    platform::SnackbarOptions options;
    options.message = std::move(message);
    options.duration = std::chrono::seconds(4);
    (*host)->showSnackbar(std::move(options));
}

platform::Future<void> undoHide(Host host, platform::ProviderContainer* container, std::string followId) {
    bool failed = false;
    try {
        auto pending = platform::notifier(*container, referralNetworkProvider)->setHidden(std::move(followId), false);
        co_await std::move(pending);
    } catch (...) {
        failed = true;
    }
    if (failed) say(host, kReferralUndoFailed);
}

}  // namespace

platform::Future<void> addToReferralNetwork(Gtk::Widget& context, platform::ProviderContainer& container,
                                            std::string colleagueId) {
    SentryService::instance().captureUIEvent("AddToReferralNetworkPressed");
    Host host = hostOf(context);
    bool added = false;
    try {
        auto pending = platform::notifier(container, referralNetworkProvider)->add(std::move(colleagueId));
        added = co_await std::move(pending);
    } catch (...) {
        added = false;
    }
    if (!added) say(host, kReferralAddFailed);
}

platform::Future<void> removeFromReferralNetwork(Gtk::Widget& context, platform::ProviderContainer& container,
                                                 std::string colleagueId) {
    SentryService::instance().captureUIEvent("RemoveFromReferralNetworkPressed");
    Host host = hostOf(context);
    bool failed = false;
    try {
        auto pending = platform::notifier(container, referralNetworkProvider)->remove(std::move(colleagueId));
        co_await std::move(pending);
    } catch (...) {
        failed = true;
    }
    if (failed) say(host, kReferralRemoveFailed);
}

platform::Future<void> hideReferral(Gtk::Widget& context, platform::ProviderContainer& container,
                                    ReferralPerson person) {
    if (!person.followId) co_return;
    SentryService::instance().captureUIEvent("HideReferralPressed");
    Host host = hostOf(context);
    const std::string followId = *person.followId;
    bool failed = false;
    try {
        auto pending = platform::notifier(container, referralNetworkProvider)->setHidden(followId, true);
        co_await std::move(pending);
    } catch (...) {
        failed = true;
    }
    if (failed) {
        say(host, kReferralHideFailed);
        co_return;
    }
    if (!host || *host == nullptr) co_return;
    (*host)->hideCurrentSnackbar();
    platform::SnackbarOptions options;
    options.message = kReferralHiddenPrefix + person.displayName();
    options.persistent = true;
    options.actionLabel = "Undo";
    options.name = "referral-hidden-notice";
    platform::ProviderContainer* scope = &container;
    // After a change of member the link is not the next member's to show again.
    const std::uint64_t session = container.sessionScope();
    options.onAction = [host, scope, session, followId] {
        if (scope->sessionScope() == session) undoHide(host, scope, followId).ignore();
    };
    (*host)->showSnackbar(std::move(options));
}

}  // namespace quorvane
