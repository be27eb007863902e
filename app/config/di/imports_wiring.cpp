#include "app/config/di/feature_wiring.h"

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/root/root_providers.h"
#include "app/config/router/app_router.h"
#include "app/config/router/router_hooks.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/import/share_import_channel.h"
#include "app/services/import/instagram_import_service.h"
#include "app/views/drop/drop_review_page.h"
#include "app/views/files/files_page.h"
#include "app/views/main/me_hub/me_hub_page.h"
#include "app/widgets/quorvane/m_rows.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/route.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

// Imports, the drop inbox and Files: "/drop/review" (with its batch) and
// "/files" build their pages, and the me hub's Account section holds
// "Filed for you" while the drop inbox's switch is on. The Files switch is
// the build's (filesEnabledProvider), which the navigation reads itself.
void wireImports(FeatureWiring& wiring) {
    addCaseImportPurgeSteps(wiring.sessionSteps);
    wiring.sessionSteps.purge.clearSharedImportFiles = [] { return clearSharedImportFiles(); };
    using platform::RouteContext;
    using platform::RouterState;
    auto& pages = wiring.router.pages;
    pages["drop-review"] = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<DropReviewPage>(ctx.container(), s.queryParameter("batch"));
    };
    pages["files"] = [](RouteContext& ctx, const RouterState&) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<FilesPage>(ctx.container());
    };
    wiring.meHub.accountRows = [](Gtk::Widget& page, platform::ProviderContainer& c) {
        std::vector<Gtk::Widget*> rows;
        if (!platform::read(c, dropInboxEnabledProvider)) return rows;
        auto* row = Gtk::make_managed<MGroupedRow>(MGroupedRow::Params{
            .icon = "inbox_outlined",
            .label = "Filed for you",
            .subtitle = "Documents sent to Quorvane, ready to file",
            .onTap =
                [&page] {
                    if (platform::Router* r = platform::routerOf(page)) r->push("/drop/review").ignore();
                },
            .tone = MIconTileTone::accent,
            .showChevron = true});
        row->set_name("me-filed-for-you");
        rows.push_back(row);
        return rows;
    };
    wiring.meHub.watchAccountRows = [](platform::ProviderContainer& c, std::function<void()> changed) {
        return platform::listen(c, dropInboxEnabledProvider,
                                [changed = std::move(changed)](const bool*, const bool&) { changed(); });
    };
}

void attachShareImportChannelTo(platform::ProviderContainer& container) {
    static std::unique_ptr<ShareImportChannel> channel;
    if (channel) return;
    platform::ProviderContainer* c = &container;
    ShareImportChannel::Actions actions;
    actions.enabled = [] { return resolveInstagramImportEnabled(); };
    actions.signedIn = [c] {
        auto prefs = platform::read(*c, sharedPreferencesProvider);
        return prefs && authStatusFromPrefs(*prefs) == AuthStatus::authenticated;
    };
    actions.openCreateCase = [c] {
        platform::addPostFrameCallback([c] { AppRouter::authenticatedRouterConfig(*c)->push("/create-case").ignore(); });
    };
    actions.showMessage = [](const std::string& text) {
        platform::addPostFrameCallback([text] {
            platform::SnackbarHost* host = platform::SnackbarHost::root();
            if (!host) return;
            platform::SnackbarOptions o;
            o.message = text;
            o.duration = std::chrono::seconds(6);
            host->showSnackbar(std::move(o));
        });
    };
    channel = std::make_unique<ShareImportChannel>(processCaseImportDrafts(), std::move(actions));
    channel->attach().ignore();
}

}  // namespace quorvane
