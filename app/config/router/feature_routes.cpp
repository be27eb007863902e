#include "app/config/router/feature_routes.h"

#include <glibmm/markup.h>
#include <gtkmm/box.h>

#include <algorithm>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "app/config/root/main_tab.h"
#include "app/flavors.h"
#include "app/config/router/route_builders.h"
#include "app/config/router/router_hooks.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/config/router/placeholder_page.h"
#include "app/utils/unicode_text.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/widget_lifetime.h"

namespace quorvane {

using namespace platform;

// ---------------------------------------------------------------------------
// Shared helpers

GoRoute placeholderRoute(std::string path, std::string name, std::string page, RouteArguments args,
                         std::vector<GoRoute> children, std::optional<PageShellOptions> shell) {
    GoRoute g;
    g.path = std::move(path);
    g.name = std::move(name);
    g.routes = std::move(children);
    g.builder = [name = g.name, page, args, shell](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        Gtk::Widget* built = arrivedPage(ctx, s, name);
        if (!built) built = placeholderPage(page, args ? args(s) : PageArguments{});
        return shell ? inPageShell(ctx, built, *shell) : built;
    };
    return g;
}

std::string orNone(const std::optional<std::string>& v) { return v ? *v : "(none)"; }
std::string queryOrNone(const RouterState& s, const char* key) { return orNone(s.queryParameter(key)); }

const platform::Provider<std::shared_ptr<const FeatureRouteSeams>> featureRouteSeamsProvider(
    "featureRouteSeamsProvider", [](platform::Ref) { return std::make_shared<const FeatureRouteSeams>(); },
    platform::Lifetime::kept);

namespace {

std::shared_ptr<const FeatureRouteSeams> seamsOf(RouteContext& ctx) {
    if (!ctx.hasContainer()) return std::make_shared<const FeatureRouteSeams>();
    return platform::read(ctx.container(), featureRouteSeamsProvider);
}

std::string param(const RouterState& s, const char* key) { return s.pathParameter(key).value_or(""); }

// A route of a page that takes no arguments.
GoRoute plain(std::string path, std::string name, std::string page) {
    return placeholderRoute(std::move(path), std::move(name), std::move(page));
}

// The arguments with the page's key (the id that makes it a page of its own).
PageArguments keyed(std::string key, PageArguments args) {
    args.emplace_back("key", std::move(key));
    return args;
}

std::string nameFrom(const RouterState& s, const char* key, const char* fallback) {
    if (auto map = extraIf<NamedExtra>(s)) {
        auto it = map->find(key);
        if (it != map->end())
            if (const auto* text = std::any_cast<std::string>(&it->second)) return *text;
    }
    return fallback;
}

// A page with a title bar over a body that changes.
class TitledPage : public Gtk::Box {
public:
    explicit TitledPage(const std::string& title) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
        set_hexpand(true);
        set_vexpand(true);
        auto* bar = Gtk::make_managed<Gtk::Label>();
        bar->set_name("route-app-bar-title");
        bar->set_markup("<b>" + Glib::Markup::escape_text(title) + "</b>");
        bar->set_xalign(0);
        bar->set_margin_start(16);
        bar->set_margin_top(12);
        bar->set_margin_bottom(12);
        pack_start(*bar, Gtk::PACK_SHRINK);
        show_all_children();
    }
    void setBody(Gtk::Widget* body) {
        if (body_) discardChild(*this, *body_);
        body_ = body;
        pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
        body_->show();
    }
    void showProgress() {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("route-progress");
        spinner->set_size_request(32, 32);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->start();
        setBody(spinner);
    }

protected:
    Gtk::Widget* body_ = nullptr;
    WidgetLifetime lifetime_;
};

// Loads a record, then builds the page from it; a failure shows an error
// with a retry, and the last error stays while the retry runs.
template <class T>
class LoadingRoutePage : public TitledPage {
public:
    using Loader = std::function<Future<T>()>;
    using Builder = std::function<Gtk::Widget*(const T&)>;
    LoadingRoutePage(const std::string& title, Loader load, Builder build,
                     std::function<MErrorState::Params(std::exception_ptr)> errorView)
        : TitledPage(title), load_(std::move(load)), build_(std::move(build)), errorView_(std::move(errorView)) {
        showProgress();
        start();
    }
    void retry() { start(); }

private:
    void start() {
        Future<T> f = load_();
        f.onResult([this, alive = lifetime_.token(), run = ++runs_](const T* value, std::exception_ptr error) {
            if (!alive || run != runs_) return;
            if (value) {
                setBody(build_(*value));
                return;
            }
            MErrorState::Params p = errorView_(error);
            p.error = error;
            p.onRetry = [this] { retry(); };
            setBody(Gtk::make_managed<MErrorState>(p));
        });
    }
    Loader load_;
    Builder build_;
    std::function<MErrorState::Params(std::exception_ptr)> errorView_;
    int runs_ = 0;
};

MErrorState::Params vaultError(std::exception_ptr) {
    MErrorState::Params p;
    p.title = "Something went wrong";
    return p;
}

template <class F>
Future<VaultRecord> loadOrId(const F& loader, const std::string& id) {
    if (loader) return loader(id);
    return makeReadyFuture(VaultRecord{id, true});
}

// The credential and CE-entry editors that load their record first.
Gtk::Widget* vaultFormRoute(const std::string& title, std::function<Future<VaultRecord>()> load,
                            std::function<Gtk::Widget*(const VaultRecord&)> build) {
    auto* page = Gtk::make_managed<LoadingRoutePage<VaultRecord>>(title, std::move(load), std::move(build), vaultError);
    page->set_name("vault-form-route");
    return page;
}

// The chat's photos: the messages the navigation brought, else the chat's own.
Gtk::Widget* chatMediaRouteEntry(RouteContext& ctx, const std::string& chatId,
                                 const std::optional<ChatMediaMessages>& given) {
    auto mediaPage = [chatId](const ChatMediaMessages& messages) {
        return placeholderPage("ChatMediaPage", {{"chatId", chatId}, {"messages", std::to_string(messages.size())}});
    };
    if (given) return mediaPage(*given);
    std::weak_ptr<Router> router = ctx.router().weak_from_this();
    auto load = [chatId, seams = seamsOf(ctx)] {
        const auto& seam = seams->chatMessages;
        return seam ? seam(chatId) : makeReadyFuture(ChatMediaMessages{});
    };
    auto error = [router, chatId](std::exception_ptr) {
        MErrorState::Params p;
        p.title = "Unable to load photos";
        p.icon = "error_outline";
        MButton::Params back;
        back.label = "Back";
        back.variant = MButtonVariant::secondary;
        back.key = "chat-media-back";
        back.onPressed = [router, chatId] {
            auto r = router.lock();
            if (!r) return;
            if (r->canPop())
                r->pop();
            else
                r->go("/chat/" + encodeComponent(chatId));
        };
        p.secondaryAction = back;
        return p;
    };
    auto* page = Gtk::make_managed<LoadingRoutePage<ChatMediaMessages>>("Photos", load, mediaPage, error);
    page->set_name("chat-media-route");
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

std::string trimmedText(const std::string& s) { return text::trim(s); }

}  // namespace

// ---------------------------------------------------------------------------
// The people roster's query

std::optional<NetworkQuery> NetworkQuery::fromQueryParameters(const std::map<std::string, std::string>& query) {
    auto get = [&](const char* key) -> std::optional<std::string> {
        auto it = query.find(key);
        if (it == query.end()) return std::nullopt;
        return it->second;
    };
    static const char* const attributes[] = {"residency", "school", "specialty", "city", "organization"};
    auto attribute = get("attribute");
    auto value = get("value");
    if (!attribute || !value) return std::nullopt;
    const char* const* found = std::find(std::begin(attributes), std::end(attributes), *attribute);
    if (found == std::end(attributes) || *attribute != *found) return std::nullopt;
    NetworkQuery q;
    q.attribute = *attribute;
    q.value = trimmedText(*value);
    if (q.value.empty()) return std::nullopt;
    auto state = get("state");
    std::string trimmedState = state ? trimmedText(*state) : std::string();
    if (q.attribute == "city" && trimmedState.empty()) return std::nullopt;
    if (!trimmedState.empty()) q.state = trimmedState;
    q.label = get("label");
    if (auto year = get("year")) {
        try {
            std::size_t used = 0;
            int y = std::stoi(*year, &used);
            if (used == year->size()) q.year = y;
        } catch (const std::exception&) {
            // Not a number: the query goes without a year.
        }
    }
    q.title = get("title");
    return q;
}

std::string NetworkQuery::toLocation() const {
    QueryPairs pairs{{"attribute", attribute}, {"value", value}};
    if (label && !label->empty()) pairs.emplace_back("label", *label);
    if (year) pairs.emplace_back("year", std::to_string(*year));
    if (state) pairs.emplace_back("state", *state);
    if (title) pairs.emplace_back("title", *title);
    return Uri::parse("/people").withQuery(pairs).toString();
}

Future<std::any> pushNetworkRoster(Router& router, const NetworkQuery& query) {
    return router.push(query.toLocation());
}

// ---------------------------------------------------------------------------
// Help

std::optional<std::string> helpAnchorFromUri(const Uri& uri) {
    auto section = uri.queryParameter("section");
    if (section && !section->empty()) return section;
    if (!uri.fragment().empty()) return uri.fragment();
    return std::nullopt;
}

std::optional<std::string> helpAnchorOf(const RouterState& s) { return helpAnchorFromUri(s.uri); }

std::vector<GoRoute> helpRoutes() {
    const PageShellOptions shell{false, "", FeatureLocations::help()};
    auto anchor = [](const RouterState& s) { return PageArguments{{"anchor", orNone(helpAnchorOf(s))}}; };
    return {placeholderRoute("/help", "help", "HelpPage", nullptr,
                             {placeholderRoute("guide", "help-guide", "HelpGuidePage", anchor, {}, shell),
                              placeholderRoute("faq", "help-faq", "HelpFaqPage", anchor, {}, shell)},
                             shell)};
}

std::vector<GoRoute> changelogRoutes() {
    GoRoute g;
    g.path = "/changelog";
    g.name = "changelog";
    g.redirect = [](RouteContext&, const RouterState&) { return redirectTo("/roadmap?section=changelog"); };
    return {g};
}

// ---------------------------------------------------------------------------
// Settings areas

std::vector<GoRoute> connectedAppsRoutes() {
    return {
        plain("/settings/connected-apps", "connected-apps", "ConnectedAppsPage"),
        plain("/settings/privacy", "privacy-security", "PrivacySecurityPage"),
        plain("/settings/privacy/blocked", "privacy-blocked-members", "BlockedMembersPage"),
        plain("/settings/privacy/sessions", "privacy-active-sessions", "ActiveSessionsPage"),
        plain("/settings/sign-in-methods", "sign-in-methods", "SignInMethodsPage"),
        plain("/settings/link-sign-in", "social-link-confirm", "SocialLinkConfirmPage"),
        plain(FeatureLocations::oauthConsent(), "oauth-consent", "OAuthConsentPage"),
    };
}

std::vector<GoRoute> watermarkRoutes() {
    return {plain("/settings/watermarks", "settings-watermarks", "WatermarksSettingsPage")};
}

std::vector<GoRoute> credentialVaultRoutes() {
    auto ceForm = [](const char* mode) {
        return [mode](const RouterState&) { return PageArguments{{"mode", mode}}; };
    };
    GoRoute ceEdit;
    ceEdit.path = "ce/:entryId";
    ceEdit.name = "ce-entry-edit";
    ceEdit.builder = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        const std::string id = param(s, "entryId");
        auto extraction = extraIf<CeExtraction>(s);
        return vaultFormRoute(
            "CE entry", [id, seams = seamsOf(ctx)] { return loadOrId(seams->getCeEntry, id); },
            [id, extraction](const VaultRecord& entry) {
                return placeholderPage("CeEntryFormPage",
                                       keyed(id, {{"mode", entry.confirmed ? "edit" : "confirmDraft"},
                                                  {"entry", entry.id},
                                                  {"extraction", extraction ? orNone(extraction->title) : "(none)"}}));
            });
    };
    GoRoute credentialEdit;
    credentialEdit.path = ":credentialId/edit";
    credentialEdit.name = "credential-edit";
    credentialEdit.builder = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        const std::string id = param(s, "credentialId");
        return vaultFormRoute(
            "Edit credential", [id, seams = seamsOf(ctx)] { return loadOrId(seams->getCredential, id); },
            [id](const VaultRecord& credential) {
                return placeholderPage("CredentialFormPage", keyed(id, {{"credential", credential.id}}));
            });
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
                             return keyed(param(s, "credentialId"), {{"credentialId", param(s, "credentialId")}});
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

std::vector<GoRoute> ceOfferingRoutes() {
    auto space = [](const RouterState& s) { return PageArguments{{"spaceId", param(s, "spaceId")}}; };
    return {placeholderRoute(
        "/spaces/:spaceId/ce-offerings", "space-ce-offerings", "CeOfferingsPage", space,
        {placeholderRoute("new", "space-ce-offering-new", "CeOfferingFormPage", space),
         placeholderRoute(":offeringId", "space-ce-offering", "CeOfferingDetailPage", [](const RouterState& s) {
             return PageArguments{{"spaceId", param(s, "spaceId")}, {"offeringId", param(s, "offeringId")}};
         })})};
}

std::vector<GoRoute> dropRoutes() {
    return {placeholderRoute("/drop/review", "drop-review", "DropReviewPage", [](const RouterState& s) {
        return PageArguments{{"batch", queryOrNone(s, "batch")}, {"reviewArgs", "DropReviewArgs(0 items)"}};
    })};
}

std::vector<GoRoute> chatMediaRoutes() {
    GoRoute g;
    g.path = "/chat/:chatId/media";
    g.name = "chat-media";
    g.builder = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (Gtk::Widget* page = arrivedPage(ctx, s, "chat-media")) return page;
        return chatMediaRouteEntry(ctx, param(s, "chatId"), extraIf<ChatMediaMessages>(s));
    };
    return {g};
}

std::vector<GoRoute> cbdeDeanRoutes() {
    return {placeholderRoute(
        "/cbde/schools/:schoolId/cohort", "cbde-cohort-dashboard", "CohortDashboardPage",
        [](const RouterState& s) {
            return keyed(param(s, "schoolId"), {{"schoolId", param(s, "schoolId")},
                                                {"schoolName", nameFrom(s, "schoolName", "School")}});
        },
        {placeholderRoute("framework", "cbde-competency-framework", "CompetencyFrameworkPage",
                          [](const RouterState& s) {
                              return keyed(param(s, "schoolId"), {{"schoolId", param(s, "schoolId")}});
                          }),
         placeholderRoute("students/:studentId", "cbde-student-record", "StudentCompetencyRecordPage",
                          [](const RouterState& s) {
                              return keyed(param(s, "schoolId") + "/" + param(s, "studentId"),
                                           {{"schoolId", param(s, "schoolId")},
                                            {"studentId", param(s, "studentId")},
                                            {"studentName", nameFrom(s, "studentName", "Student")}});
                          })})};
}

std::vector<GoRoute> filesRoutes() {
    return {placeholderRoute(FeatureLocations::files(), "files", "FilesPage", nullptr, {},
                             PageShellOptions{false, "", FeatureLocations::files()})};
}

std::vector<GoRoute> gradingRoutes() {
    return {placeholderRoute(FeatureLocations::grading(), "grading", "GradingQueuePage", nullptr, {},
                             PageShellOptions{false, "", FeatureLocations::grading()})};
}

std::vector<GoRoute> calibrationRoutes() {
    auto round = [](const RouterState& s) { return PageArguments{{"roundId", param(s, "roundId")}}; };
    auto school = [](const RouterState& s) { return PageArguments{{"schoolId", param(s, "schoolId")}}; };
    return {placeholderRoute(
        FeatureLocations::calibration(), "calibration", "MyCalibrationPage", nullptr,
        {placeholderRoute("rounds/:roundId", "calibration-round", "CalibrationRoundPage", round,
                          {placeholderRoute("cases/:slotId", "calibration-grade", "CalibrationGradePage",
                                            [](const RouterState& s) {
                                                return PageArguments{{"roundId", param(s, "roundId")},
                                                                     {"slotId", param(s, "slotId")}};
                                            }),
                           placeholderRoute("report", "calibration-report", "CalibrationReportPage", round)}),
         placeholderRoute("schools/:schoolId/new", "calibration-new-round", "CreateCalibrationRoundPage", school),
         placeholderRoute("schools/:schoolId/exemplars", "calibration-exemplars", "CalibrationExemplarsPage",
                          school)})};
}

std::vector<GoRoute> designSystemRoutes() {
    std::vector<GoRoute> routes{plain(FeatureLocations::designSystem(), "design-system", "DesignSystemGalleryPage")};
    // Widgets that wait for their page, shown in development builds only.
    if (F::appFlavor != Flavor::prod) routes.push_back(plain(FeatureLocations::procedureDev(), "dev-procedure", "ProcedureDevPage"));
    if (F::appFlavor != Flavor::prod) routes.push_back(plain(FeatureLocations::stagingDev(), "dev-staging", "StagingDevPage"));
    if (F::appFlavor != Flavor::prod)
        routes.push_back(plain(FeatureLocations::profilePhotoDev(), "dev-profile-photo", "ProfilePhotoDevPage"));
    if (F::appFlavor != Flavor::prod) routes.push_back(plain(FeatureLocations::npiDev(), "dev-npi", "NpiDevPage"));
    return routes;
}

std::vector<GoRoute> networkRoutes() {
    return {placeholderRoute("/people", "network-roster", "NetworkRosterPage", [](const RouterState& s) {
        auto q = NetworkQuery::fromQueryParameters(s.uri.queryParameters());
        return PageArguments{{"query", q ? q->toLocation() : "(none)"}};
    })};
}

std::vector<GoRoute> jobsRoutes() {
    auto space = [](const RouterState& s) {
        return PageArguments{{"spaceId", queryOrNone(s, "spaceId")}, {"spaceName", queryOrNone(s, "spaceName")}};
    };
    return {placeholderRoute(
        FeatureLocations::jobs(), "jobs", "JobsBrowsePage",
        [space](const RouterState& s) {
            PageArguments args = space(s);
            args.emplace_back("canPost", boolText(s.queryParameter("canPost") == "true"));
            return args;
        },
        {plain("mine", "jobs-mine", "MyJobsPage"),
         placeholderRoute("new", "jobs-new", "JobEditorPage",
                          [space](const RouterState& s) {
                              PageArguments args{{"jobId", "(none)"}};
                              for (auto& a : space(s)) args.push_back(a);
                              return args;
                          }),
         placeholderRoute(":jobId", "job-detail", "JobDetailPage",
                          [](const RouterState& s) { return PageArguments{{"jobId", param(s, "jobId")}}; },
                          {placeholderRoute("edit", "job-edit", "JobEditorPage", [](const RouterState& s) {
                              return PageArguments{{"jobId", param(s, "jobId")}};
                          })})},
        PageShellOptions{true, "", FeatureLocations::jobs()})};
}

std::vector<GoRoute> postSignupRoutes() {
    return {plain("/welcome", "post-signup-welcome", "PostSignupWelcomePage"),
            plain("/welcome-tour", "post-signup-tour", "PostSignupTourPage")};
}

std::vector<GoRoute> aboutYouRoutes() {
    return {placeholderRoute("/about-you", "about-you", "AboutYouPage",
                             [](const RouterState&) { return PageArguments{{"mode", "normal"}}; }),
            placeholderRoute("/rebuilt", "rebuilt", "AboutYouPage",
                             [](const RouterState&) { return PageArguments{{"mode", "reengagement"}}; })};
}

std::vector<GoRoute> signedInFeatureRoutes() {
    std::vector<GoRoute> all;
    for (auto table : {changelogRoutes, connectedAppsRoutes, watermarkRoutes, credentialVaultRoutes, ceOfferingRoutes,
                       dropRoutes, chatMediaRoutes, cbdeDeanRoutes, filesRoutes, gradingRoutes, calibrationRoutes,
                       designSystemRoutes, networkRoutes, jobsRoutes, postSignupRoutes, aboutYouRoutes})
        for (auto& r : table()) all.push_back(std::move(r));
    return all;
}

}  // namespace quorvane
