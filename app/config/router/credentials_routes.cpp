#include "app/config/router/credentials_routes.h"

#include "app/config/root/main_tab.h"
#include "app/config/router/records/feature_locations.h"
#include "app/config/router/feature_routes.h"
#include "app/config/router/route_builders.h"
#include "app/config/router/route_loading_page.h"
#include "app/config/router/router_hooks.h"
#include "app/views/settings/credentials/widgets/vault_states.h"
#include "platform/router/router.h"

namespace quorvane {

using namespace platform;

namespace {

Gtk::Widget* vaultError(std::exception_ptr error, std::function<void()> retry) {
    return Gtk::make_managed<VaultErrorState>(std::move(error), std::move(retry));
}

// Without a loader, a record of the id alone.
Future<CeEntry> loadCeEntry(const VaultFormLoads& loads, const std::string& id) {
    if (loads.getCeEntry) return loads.getCeEntry(id);
    CeEntry entry;
    entry.id = id;
    return makeReadyFuture(std::move(entry));
}

Future<VaultCredentialDetail> loadCredential(const VaultFormLoads& loads, const std::string& id) {
    if (loads.getCredential) return loads.getCredential(id);
    VaultCredentialDetail detail;
    detail.credential.id = id;
    return makeReadyFuture(std::move(detail));
}

// The credential and CE-entry editors that load their record first.
template <class T>
Gtk::Widget* vaultFormRoute(const std::string& title, std::function<Future<T>()> load,
                            std::function<Gtk::Widget*(const T&)> build, bool builtHasItsBar = false) {
    auto* page = Gtk::make_managed<LoadingRoutePage<T>>(title, std::move(load), std::move(build),
                                                        typename LoadingRoutePage<T>::ErrorWidget(vaultError),
                                                        builtHasItsBar);
    page->set_name("vault-form-route");
    return page;
}

// Holds a page and refuses Back without history: the feed opens instead.
class CredentialsBackScope : public Gtk::Box {
public:
    CredentialsBackScope(Router& router, const std::string& pageKey, Gtk::Widget& child)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
        set_name("credentials-back-scope");
        pack_start(child, Gtk::PACK_EXPAND_WIDGET);
        child.show();
        std::weak_ptr<Router> weak = router.weak_from_this();
        scope_ = router.backDispatcher().addPopScope(
            pageKey,
            [weak] {
                auto r = weak.lock();
                return r && r->canPop();
            },
            [weak] {
                if (auto r = weak.lock()) r->go(MainTabs::location(MainTab::feed));
            });
    }

private:
    BackDispatcher::Registration scope_;
};

}  // namespace

Gtk::Widget* credentialEditLoader(RouteContext& ctx, const std::string& credentialId,
                                  std::function<Gtk::Widget*(const VaultCredential&)> build, bool builtHasItsBar) {
    // Only the credential goes on: the full number stays with the detail page.
    return vaultFormRoute<VaultCredentialDetail>(
        "Edit credential", [credentialId, loads = vaultFormLoadsOf(ctx)] { return loadCredential(*loads, credentialId); },
        [build = std::move(build)](const VaultCredentialDetail& detail) { return build(detail.credential); },
        builtHasItsBar);
}

std::vector<GoRoute> credentialVaultRoutes() {
    auto ceForm = [](const char* mode) {
        return [mode](const RouterState&) { return PageArguments{{"mode", mode}}; };
    };
    GoRoute ceEdit;
    ceEdit.path = "ce/:entryId";
    ceEdit.name = "ce-entry-edit";
    ceEdit.builder = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        const std::string id = routeParam(s, "entryId");
        auto extraction = extraIf<CeExtraction>(s);
        auto loads = vaultFormLoadsOf(ctx);
        return vaultFormRoute<CeEntry>(
            "CE entry", [id, loads] { return loadCeEntry(*loads, id); },
            [id, extraction, loads](const CeEntry& entry) -> Gtk::Widget* {
                if (loads->ceEntryPage) return loads->ceEntryPage(entry, extraction);
                return placeholderPage("CeEntryFormPage",
                                       keyedArguments(id, {{"mode", entry.confirmed ? "edit" : "confirmDraft"},
                                                  {"entry", entry.id},
                                                  {"extraction", extraction ? orNone(extraction->title) : "(none)"}}));
            },
            bool(loads->ceEntryPage));
    };
    GoRoute credentialEdit;
    credentialEdit.path = ":credentialId/edit";
    credentialEdit.name = "credential-edit";
    credentialEdit.builder = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (Gtk::Widget* page = arrivedPage(ctx, s, s.name)) return page;
        const std::string id = routeParam(s, "credentialId");
        return credentialEditLoader(ctx, id, [id](const VaultCredential& credential) {
            return placeholderPage("CredentialFormPage", keyedArguments(id, {{"credential", credential.id}}));
        }, false);
    };
    std::vector<GoRoute> children{
        placeholderRoute("new", "credential-new", "CredentialFormPage",
                         [](const RouterState& s) {
                             auto preset = extraIf<CredentialFormPreset>(s);
                             auto kind = extraIf<std::string>(s);
                             return PageArguments{{"credential", "(none)"},
                                                  {"preset", preset ? preset->kind : "(none)"},
                                                  {"initialKind", orNone(kind)}};
                         }),
        placeholderRoute("ce/new", "ce-entry-new", "CeEntryFormPage", ceForm("create")),
        placeholderRoute("ce/faculty", "ce-entry-faculty", "CeEntryFormPage", ceForm("facultyCredit")),
        ceEdit,
        credentialEdit,
        placeholderRoute(":credentialId", "credential-detail", "CredentialDetailPage",
                         [](const RouterState& s) {
                             const std::string id = routeParam(s, "credentialId");
                             return keyedArguments(id, {{"credentialId", id}});
                         }),
    };
    GoRoute vault = placeholderRoute(
        FeatureLocations::credentials(), "settings-credentials", "CredentialsVaultPage",
        [](const RouterState& s) { return PageArguments{{"openAddCe", boolText(s.queryParameter("add") == "ce")}}; },
        std::move(children), PageShellOptions{true, "ce", FeatureLocations::credentials()});
    auto build = vault.builder;
    vault.builder = [build](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        Gtk::Widget* page = build(ctx, s);
        return Gtk::make_managed<CredentialsBackScope>(ctx.router(), s.pageKey, *page);
    };
    return {vault};
}

}  // namespace quorvane
