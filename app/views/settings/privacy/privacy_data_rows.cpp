#include "app/views/settings/privacy/privacy_data_rows.h"

#include "app/content/help/help_content.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/providers/user/users_by_ids_provider.h"
#include "app/services/auth/session/session_end.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/profile/widgets/delete_account_confirm_dialog.h"
#include "app/views/settings/privacy/privacy_row_rebuild.h"
#include "app/widgets/quorvane/m_rows.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/prefs/preferences.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr const char* kIdleSubtitle = "A copy of your profile, cases, posts, comments and CE records, by email link";

std::chrono::system_clock::time_point dataRowsNow() {
    return std::chrono::system_clock::time_point(
        std::chrono::microseconds(platform::Clock::system().now().microsecondsSinceEpoch()));
}

}  // namespace

std::string downloadMyDataSubtitle(const std::optional<DataExportState>& state,
                                   std::chrono::system_clock::time_point now) {
    if (!state) return kIdleSubtitle;
    if (state->inProgress()) return "Preparing your file. We'll email you when it is ready.";
    if (state->status == "ready" && state->linkExpiresAt && *state->linkExpiresAt > now)
        return "Ready. The link is in your email.";
    return kIdleSubtitle;
}

std::string dataExportRequestMessage(DataExportRequest outcome) {
    switch (outcome) {
        case DataExportRequest::started: return "We're preparing your data. We'll email you a link when it is ready.";
        case DataExportRequest::rateLimited:
            return "You can request your data once a day. Check your email for the last link.";
        case DataExportRequest::unavailable:
            return "Download my data is not available yet. Contact support and we will send it to you.";
        case DataExportRequest::failed: break;
    }
    return "Couldn't start your download. Please try again.";
}

// ---------------------------------------------------------------- download my data

DownloadMyDataRow::DownloadMyDataRow(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container) {
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, dataExportProvider,
                                     [this, alive](const platform::AsyncValue<std::optional<DataExportState>>&) {
                                         if (alive) render();
                                     });
    render();
}

DownloadMyDataRow::~DownloadMyDataRow() { lifetime_.end(); }

std::optional<DataExportState> DownloadMyDataRow::state() const {
    const auto& v = platform::read(container_, dataExportProvider);
    if (v.hasError()) return std::nullopt;
    const auto* value = v.valueOrNull();
    return value ? *value : std::nullopt;
}

bool DownloadMyDataRow::tappable() const {
    const auto s = state();
    return !requesting_ && !(s && s->inProgress());
}

void DownloadMyDataRow::render() {
    const std::string focus = privacyFocusedName(*this);
    privacyDestroyChildren(*this);
    const bool tap = tappable();
    MGroupedRow::Params p{.icon = "download",
                          .label = "Download my data",
                          .subtitle = downloadMyDataSubtitle(state(), dataRowsNow()),
                          .showChevron = tap};
    if (requesting_) {
        p.trailing = privacyRowSpinner("Requesting");
    }
    if (tap) p.onTap = [this] { request().ignore(); };
    auto* row = Gtk::make_managed<MGroupedRow>(std::move(p));
    row->set_name("privacy-download-my-data");
    pack_start(*row, Gtk::PACK_SHRINK);
    show_all();
    privacyRestoreFocus(*this, focus);
}

platform::Future<void> DownloadMyDataRow::request() {
    if (requesting_) co_return;
    auto alive = lifetime_.token();
    platform::ConfirmationOptions ask;
    ask.title = "Download my data?";
    ask.message =
        "We put your profile, your cases and the files you uploaded to them, your posts, comments, CE records and "
        "settings in one file. When it is ready we email you a link that works for 24 hours. Your cases may contain "
        "clinical images you uploaded, so keep the file somewhere safe.";
    ask.confirmLabel = "Request";
    ask.cancelLabel = "Cancel";
    auto asking = platform::showConfirmationDialog(*this, std::move(ask));
    const bool yes = co_await std::move(asking);
    if (!yes || !alive || requesting_) co_return;
    SentryService::instance().captureUIEvent("DownloadMyDataRequested");
    requesting_ = true;
    render();
    auto requesting = platform::read(container_, privacyControlsRepositoryProvider)->requestDataExport();
    const DataExportRequest outcome = co_await std::move(requesting);
    if (!alive) co_return;
    requesting_ = false;
    container_.invalidate(dataExportProvider.def());
    render();
    WidgetSnackBarContext snack(*this);
    if (outcome == DataExportRequest::started) {
        SnackBarMessenger::showSuccess(snack, dataExportRequestMessage(outcome));
    } else {
        SnackBarMessenger::showError(snack, dataExportRequestMessage(outcome));
    }
}

// ---------------------------------------------------------------- delete account

DeleteAccountSettingsRow::DeleteAccountSettingsRow(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container) {
    render();
}

DeleteAccountSettingsRow::~DeleteAccountSettingsRow() { lifetime_.end(); }

void DeleteAccountSettingsRow::render() {
    const std::string focus = privacyFocusedName(*this);
    privacyDestroyChildren(*this);
    MGroupedRow::Params p{.icon = "delete_forever",
                          .label = "Delete account",
                          .subtitle = std::string("Permanently remove your account and cases"),
                          .tone = MIconTileTone::destructive,
                          .showChevron = true};
    // While a deletion runs the row takes no other.
    if (!deleting_) p.onTap = [this] { showDeleteAccountDialog().ignore(); };
    auto* row = Gtk::make_managed<MGroupedRow>(std::move(p));
    row->set_name("privacy.deleteAccount");
    row->set_sensitive(!deleting_);
    pack_start(*row, Gtk::PACK_SHRINK);
    show_all();
    privacyRestoreFocus(*this, focus);
}

platform::Future<void> DeleteAccountSettingsRow::showDeleteAccountDialog() {
    if (deleting_) co_return;
    SentryService::instance().captureUIEvent("DeleteAccountDialogOpened");
    platform::ProviderContainer* scope = platform::ProviderScope::of(*this);
    platform::ProviderContainer& root = scope ? *scope : container_;
    auto store = sessionStoreOf(&root);
    const std::optional<std::string> uid = store ? currentUid(*store) : std::nullopt;
    if (!uid) co_return;
    auto alive = lifetime_.token();
    auto asking = showDeleteAccountConfirmDialog(*this);
    const std::optional<bool> answer = co_await std::move(asking);
    if (!answer.value_or(false) || !alive || deleting_) co_return;
    SentryService::instance().captureUIEvent("DeleteAccountConfirmButtonPressed");
    deleting_ = true;
    render();
    bool ok = true;
    // Watched while it runs: read once, the provider would be let go, and
    // its answer with it, before the backend has answered.
    auto watching = platform::listen(container_, deleteUserProvider(*uid), [](auto*, auto&) {});
    try {
        auto deleting = platform::readFuture(container_, deleteUserProvider(*uid));
        co_await std::move(deleting);
    } catch (...) {
        ok = false;
    }
    // A failed deletion is asked afresh next time.
    watching.close();
    if (!ok) {
        if (!alive) co_return;
        deleting_ = false;
        render();
        WidgetSnackBarContext snack(*this);
        SnackBarMessenger::showError(
            snack, "Account deletion failed. Please try again or contact " + HelpContent::supportEmail() + ".",
            std::chrono::seconds(4));
        co_return;
    }
    // The account is gone: the row stays inert until the app leaves.
    auto signingOut = runLogoutFromTap(root);
    co_await std::move(signingOut);
    if (!alive) co_return;
    if (auto* router = platform::routerOf(*this)) router->go("/login");
}

}  // namespace quorvane
