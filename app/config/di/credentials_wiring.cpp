#include "app/config/di/feature_wiring.h"

#include "app/config/router/credentials_routes.h"
#include "app/config/router/feature_routes.h"
#include "app/config/router/router_hooks.h"
#include "app/providers/credentials/vault_providers.h"
#include "app/repositories/credentials/credential_vault_api.h"
#include "app/views/settings/credentials/bulk/ce_bulk_pickers.h"
#include "app/views/settings/credentials/bulk/ce_capture_start.h"
#include "app/views/settings/credentials/bulk/ce_drop_zone.h"
#include "app/views/settings/credentials/ce_entry_form_page.h"
#include "app/views/settings/credentials/credential_detail_page.h"
#include "app/views/settings/credentials/credential_form_page.h"
#include "app/views/settings/credentials/credentials_vault_page.h"
#include "app/views/settings/credentials/widgets/credentials_tab.h"
#include "app/views/settings/credentials/widgets/practice_handoff_card.h"
#include "app/views/settings/credentials/widgets/rule_facts_card.h"
#include "app/views/settings/credentials/widgets/sharing_card.h"
#include "app/views/spaces/detail/space_detail_slots.h"
#include "platform/router/route.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

// The page's ways out, through the router it was built by.
CredentialsVaultHooks vaultPageHooks(platform::Router& router) {
    std::weak_ptr<platform::Router> weak = router.weak_from_this();
    CredentialsVaultHooks hooks;
    hooks.canPop = [weak] {
        auto r = weak.lock();
        return r && r->canPop();
    };
    hooks.openCeForm = [weak](CeFormMode mode, std::optional<CeEntry> entry, std::optional<CeExtraction> reading) {
        auto r = weak.lock();
        if (!r) return;
        if (entry) {
            std::any extra;
            if (reading) extra = *reading;
            r->pushNamed("ce-entry-edit", {{"entryId", entry->id}}, {}, std::move(extra)).ignore();
        } else {
            r->pushNamed(mode == CeFormMode::facultyCredit ? "ce-entry-faculty" : "ce-entry-new").ignore();
        }
    };
    hooks.slots.credentialsTab = [weak](platform::ProviderContainer& container) -> Gtk::Widget* {
        CredentialsTab::Hooks tab;
        tab.openCredential = [weak](const std::string& id) {
            if (auto r = weak.lock()) r->pushNamed("credential-detail", {{"credentialId", id}}).ignore();
        };
        tab.addCredential = [weak](std::optional<CredentialFormPreset> preset) {
            auto r = weak.lock();
            if (!r) return;
            std::any extra;
            if (preset) extra = *preset;
            r->pushNamed("credential-new", {}, {}, std::move(extra)).ignore();
        };
        return Gtk::make_managed<CredentialsTab>(container, std::move(tab));
    };
    hooks.slots.practiceHandoff = [](platform::ProviderContainer& container) -> Gtk::Widget* {
        return Gtk::make_managed<PracticeHandoffCard>(container);
    };
    hooks.slots.ruleFacts = [](platform::ProviderContainer& container) -> Gtk::Widget* {
        return Gtk::make_managed<RuleFactsCard>(container);
    };
    hooks.slots.sharing = [](platform::ProviderContainer& container) -> Gtk::Widget* {
        return Gtk::make_managed<SharingCard>(container);
    };
    // Certificates dropped on the overview or the CE tab start a capture there.
    hooks.slots.ceDropZone = [](platform::ProviderContainer& container, const std::string& source) -> Gtk::Widget* {
        CeDropZone::Params p;
        p.source = source;
        p.container = &container;
        return Gtk::make_managed<CeDropZone>(std::move(p));
    };
    return hooks;
}

// Pops the form's route, with true after a save.
CredentialFormPage::Hooks formHooks(platform::Router& router) {
    std::weak_ptr<platform::Router> weak = router.weak_from_this();
    CredentialFormPage::Hooks hooks;
    hooks.pop = [weak](bool saved) {
        auto r = weak.lock();
        if (!r || !r->canPop()) return;
        if (saved)
            r->pop(true);
        else
            r->pop();
    };
    return hooks;
}

CredentialDetailPage::Hooks detailHooks(platform::Router& router) {
    std::weak_ptr<platform::Router> weak = router.weak_from_this();
    CredentialDetailPage::Hooks hooks;
    hooks.pop = [weak] {
        if (auto r = weak.lock(); r && r->canPop()) r->pop();
    };
    hooks.edit = [weak](const std::string& id) -> platform::Future<bool> {
        auto r = weak.lock();
        if (!r) return platform::makeReadyFuture(false);
        auto pushed = r->pushNamed("credential-edit", {{"credentialId", id}});
        return std::move(pushed).then([](const std::any& result) {
            const bool* saved = std::any_cast<bool>(&result);
            return saved && *saved;
        });
    };
    return hooks;
}

}  // namespace

// The credential vault: the "Credentials & CE" page on its route, and the
// editors that load their record through the vault client of the member
// signed in at the time of the load.
void wireCredentials(FeatureWiring& wiring) {
    wiring.router.pages["settings-credentials"] = [](platform::RouteContext& ctx,
                                                     const platform::RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        CredentialsVaultHooks hooks = vaultPageHooks(ctx.router());
        // A capture the page starts (the CE tab's upload, a digest link's
        // start) runs over the page while it stays; the page is made after
        // its hooks, so the hook finds it through this.
        auto over = std::make_shared<Gtk::Widget*>(nullptr);
        hooks.startCeCapture = [over](const std::string& source) {
            if (!*over) return;
            CeCaptureOptions options;
            options.source = source;
            startCeCapture(**over, std::move(options)).ignore();
        };
        auto* page = Gtk::make_managed<CredentialsVaultPage>(ctx.container(), s.queryParameter("add") == "ce",
                                                             std::move(hooks));
        *over = page;
        g_signal_connect_data(
            page->gobj(), "destroy",
            G_CALLBACK(+[](GtkWidget*, gpointer data) { **static_cast<std::shared_ptr<Gtk::Widget*>*>(data) = nullptr; }),
            new std::shared_ptr<Gtk::Widget*>(over),
            [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Gtk::Widget*>*>(data); }, GConnectFlags(0));
        return page;
    };
    for (const auto& [name, mode] : {std::pair{"ce-entry-new", CeFormMode::create},
                                     std::pair{"ce-entry-faculty", CeFormMode::facultyCredit}})
        wiring.router.pages[name] = [mode](platform::RouteContext& ctx, const platform::RouterState&) -> Gtk::Widget* {
            if (!ctx.hasContainer()) return nullptr;
            return Gtk::make_managed<CeEntryFormPage>(ctx.container(), mode, std::nullopt, std::nullopt);
        };
    wiring.router.pages["credential-new"] = [](platform::RouteContext& ctx, const platform::RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        std::optional<CredentialFormPreset> preset;
        std::optional<std::string> kind;
        if (const auto* given = std::any_cast<CredentialFormPreset>(&s.extra)) preset = *given;
        if (const auto* given = std::any_cast<std::string>(&s.extra)) kind = *given;
        return Gtk::make_managed<CredentialFormPage>(ctx.container(), std::nullopt, std::move(preset), std::move(kind),
                                                     formHooks(ctx.router()));
    };
    wiring.router.pages["credential-edit"] = [](platform::RouteContext& ctx, const platform::RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        platform::ProviderContainer* container = &ctx.container();
        CredentialFormPage::Hooks hooks = formHooks(ctx.router());
        return credentialEditLoader(
            ctx, s.pathParameter("credentialId").value_or(""),
            [container, hooks](const VaultCredential& credential) -> Gtk::Widget* {
                return Gtk::make_managed<CredentialFormPage>(*container, credential, std::nullopt, std::nullopt, hooks);
            },
            true);
    };
    wiring.router.pages["credential-detail"] = [](platform::RouteContext& ctx,
                                                  const platform::RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<CredentialDetailPage>(ctx.container(), s.pathParameter("credentialId").value_or(""),
                                                       detailHooks(ctx.router()));
    };
    // A practice's owners and admins are sent to the compliance app from its page.
    wiring.spaceDetail.practiceHandoff = [](platform::ProviderContainer& container, const SpaceModel& space) -> Gtk::Widget* {
        return Gtk::make_managed<PracticeHandoffCard>(container, space);
    };
    wiring.overrides.push_back(vaultFormLoadsProvider.overrideWith([](platform::Ref ref) {
        auto loads = std::make_shared<VaultFormLoads>();
        platform::ProviderContainer* container = &ref.container();
        loads->getCeEntry = [container](const std::string& id) {
            std::shared_ptr<CredentialVaultApi> api = platform::read(*container, credentialVaultApiProvider);
            return api->getCeEntry(id);
        };
        loads->getCredential = [container](const std::string& id) {
            std::shared_ptr<CredentialVaultApi> api = platform::read(*container, credentialVaultApiProvider);
            return api->getCredential(id);
        };
        // A confirmed entry is edited; any other is a draft to review.
        loads->ceEntryPage = [container](const CeEntry& entry, const std::optional<CeExtraction>& reading) -> Gtk::Widget* {
            return Gtk::make_managed<CeEntryFormPage>(
                *container, entry.confirmed ? CeFormMode::edit : CeFormMode::confirmDraft, entry, reading);
        };
        return std::shared_ptr<const VaultFormLoads>(std::move(loads));
    }));
    // A capture picks its certificates through the system's dialog.
    wiring.overrides.push_back(ceBulkPickerProvider.overrideWithValue(systemCeBulkPicker()));
}

}  // namespace quorvane
