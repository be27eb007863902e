#include "app/config/di/feature_wiring.h"

#include "app/config/router/router_hooks.h"
#include "app/services/import/instagram_import_service.h"
#include "app/views/drop/drop_review_page.h"
#include "app/views/files/files_page.h"
#include "app/views/main/me_hub/me_hub_page.h"
#include "app/widgets/quorvane/m_rows.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/route.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"

namespace quorvane {

// Imports, the drop inbox and Files: "/drop/review" (with its batch) and
// "/files" build their pages, and the me hub's Account section holds
// "Filed for you" while the drop inbox's switch is on. The Files switch is
// the build's (filesEnabledProvider), which the navigation reads itself.
void wireImports(FeatureWiring& wiring) {
    addCaseImportPurgeSteps(wiring.sessionSteps);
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

}  // namespace quorvane
