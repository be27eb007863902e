#include "app/views/settings/credentials/bulk/ce_capture_start.h"

#include <memory>

#include "app/providers/credentials/vault_providers.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/product_events/product_events_client.h"
#include "app/services/product_events/product_events_providers.h"
#include "app/views/settings/credentials/bulk/ce_bulk_pickers.h"
#include "app/views/settings/credentials/bulk/ce_bulk_review_page.h"
#include "app/views/settings/credentials/bulk/ce_capture_flow.h"
#include "app/views/settings/credentials/bulk/ce_file_sources.h"
#include "platform/async/lifetime.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {
namespace {

void say(const std::shared_ptr<platform::SnackbarHost*>& host, const std::string& message) {
    if (!host || !*host) return;
    platform::SnackbarOptions o;
    o.message = message;
    (*host)->showSnackbar(std::move(o));
}

constexpr const char* kReviewPage = "ce-bulk-review";

void closeReview(platform::Router& router) {
    const platform::PageEntry* top = router.top();
    if (top && top->page && top->page->name == kReviewPage && router.canPop()) router.pop();
}

}  // namespace

platform::Future<std::optional<CeCaptureResult>> startCeCapture(Gtk::Widget& context, CeCaptureOptions options) {
    platform::ProviderContainer* container = platform::ProviderScope::of(context);
    platform::Router* router = platform::routerOf(context);
    if (!container || !router) co_return std::nullopt;
    // The calling page may go while the member picks or answers.
    auto* pageLife = new platform::WidgetLifetime();
    const platform::WidgetLifetime::Token page = pageLife->token();
    g_signal_connect_data(
        context.gobj(), "destroy",
        G_CALLBACK(+[](GtkWidget*, gpointer data) { static_cast<platform::WidgetLifetime*>(data)->end(); }), pageLife,
        [](gpointer data, GClosure*) { delete static_cast<platform::WidgetLifetime*>(data); }, GConnectFlags(0));
    auto host = platform::watchedSnackbarHost(platform::SnackbarHost::of(context));
    // Every wait may outlast the member's session.
    const std::uint64_t session = sessionEndedSignal().value();
    const auto sameSession = [session] { return sessionEndedSignal().value() == session; };
    const std::string source = options.source;
    CeBulkController::Track track = options.track;
    if (!track) {
        std::shared_ptr<ProductEventsClient> events = platform::read(*container, productEventsClientProvider);
        track = [events](const std::string& name, const nlohmann::ordered_json& properties) {
            if (events) events->track(name, properties);
        };
    }

    if (!options.pick) {
        // The app's picker, parented by the calling page while it stays.
        CeBulkPicker picker = platform::read(*container, ceBulkPickerProvider);
        Gtk::Widget* caller = &context;
        options.pick = [picker, caller, page](VaultUploadSource from) {
            if (!page || !picker) return platform::makeReadyFuture(std::vector<CeCaptureFile>{});
            return picker(*caller, from);
        };
    }

    std::vector<CeCaptureFile> files;
    std::string method = options.method;
    if (!options.files) {
        if (!page) co_return std::nullopt;
        track("certificate_add_started", {{"source", source}});
        if (!options.pick) co_return std::nullopt;
        try {
            auto picking = options.pick(VaultUploadSource::file);
            files = co_await std::move(picking);
        } catch (...) {
            say(host, "Could not open those files.");
            co_return std::nullopt;
        }
        method = "file";
    } else {
        track("certificate_add_started", {{"source", source}});
        files = std::move(*options.files);
    }
    if (files.empty() || !page || !sameSession()) co_return std::nullopt;

    auto asking = options.attest ? options.attest(files.size()) : showCeAttestDialog(context, files.size());
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !sameSession()) co_return std::nullopt;

    CeBulkVault vault =
        options.vault ? *options.vault : CeBulkVault::over(platform::read(*container, credentialVaultApiProvider));
    auto controller = CeBulkController::create(std::move(vault), source, track, options.today);
    const std::size_t given = files.size();
    const std::size_t accepted = controller->addFiles(std::move(files), method);
    if (accepted < given) say(host, ceBatchCapMessage(accepted));

    // The capture is its member's: when the session ends the review closes
    // and the controller stops, so nothing of it reaches the next member.
    auto ended = std::make_shared<bool>(false);
    std::weak_ptr<CeBulkController> weakController = controller;
    std::weak_ptr<platform::Router> weakRouter = router->weak_from_this();
    const std::uint64_t sessionListener =
        sessionEndedSignal().addListener([ended, weakController, weakRouter](std::uint64_t) {
            if (*ended) return;
            *ended = true;
            if (auto c = weakController.lock()) {
                c->discardUnsaved();
                c->dispose();
            }
            if (auto r = weakRouter.lock()) closeReview(*r);
        });
    struct Unlisten {
        std::uint64_t id;
        ~Unlisten() { sessionEndedSignal().removeListener(id); }
    } unlisten{sessionListener};

    platform::PageRoute review;
    review.name = kReviewPage;
    CePickFiles pick = options.pick;
    auto attest = options.attest;
    review.builder = [controller, pick, attest](platform::RouteContext& ctx) -> Gtk::Widget* {
        // A review built again after its member's session ended shows nothing.
        if (controller->disposed()) return Gtk::make_managed<Gtk::Box>();
        CeBulkReviewPage::Params p;
        p.controller = controller;
        p.attest = attest;
        if (pick)
            p.pickMore = [pick]() -> platform::Future<std::optional<std::vector<CeCaptureFile>>> {
                auto picking = pick(VaultUploadSource::file);
                std::vector<CeCaptureFile> more = co_await std::move(picking);
                co_return std::optional<std::vector<CeCaptureFile>>(std::move(more));
            };
        return Gtk::make_managed<CeBulkReviewPage>(ctx.container(), std::move(p));
    };
    auto pushed = router->pushPage(std::move(review));
    co_await std::move(pushed);
    if (*ended || !sameSession()) co_return std::nullopt;

    const int saved = controller->savedCount();
    if (saved <= 0) co_return std::nullopt;
    if (auto r = weakRouter.lock(); r && source == "home") r->pushNamed("settings-credentials").ignore();
    const int year = controller->today().year();
    std::optional<CeSummary> summary;
    try {
        auto ledger = options.yearLedger ? options.yearLedger(year) : platform::readFuture(*container, ceLedgerProvider(year));
        summary = (co_await std::move(ledger)).summary;
    } catch (...) {
        summary.reset();
    }
    if (!sameSession()) co_return std::nullopt;
    say(host, ceAddedMessage(saved, summary, year));
    co_return CeCaptureResult{};
}

}  // namespace quorvane
