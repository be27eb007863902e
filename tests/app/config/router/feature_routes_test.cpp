// Every route of the feature tables, the public links and the signed-out
// routes builds its page with its arguments: read off the placeholder pages
// (and the shell each sits in) built by the real routers.
#include "router_test_support.h"

#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/spinner.h>

#include "app/config/router/records/feature_locations.h"
#include "app/config/router/feature_routes.h"
#include "app/views/auth/login/apply_hand_off.h"
#include "app/widgets/shared/placeholder_page.h"
#include "app/views/deferred/deferred_page.h"
#include "app/views/settings/credentials/widgets/vault_states.h"
#include "app/widgets/quorvane/m_states.h"
#include "platform/state/providers.h"

using namespace quorvane;
using namespace platform;
using quorvane::testing::RouterFixture;

namespace {

// The page's own lines: a placeholder's page bar (its Back) is left out.
void collectLabels(Gtk::Widget* w, std::vector<std::string>& out) {
    if (w && w->get_name() == "placeholder-bar") return;
    if (auto* l = dynamic_cast<Gtk::Label*>(w)) out.push_back(l->get_text());
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children()) collectLabels(child, out);
}

Gtk::Widget* findNamed(Gtk::Widget* w, const std::string& name) {
    if (!w) return nullptr;
    if (w->get_name() == name) return w;
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children())
            if (Gtk::Widget* f = findNamed(child, name)) return f;
    return nullptr;
}

class FeatureRoutesTest : public RouterFixture {
protected:
    void SetUp() override {
        gtk_init_check(nullptr, nullptr);
        Gtk::Main::init_gtkmm_internals();
        rootOverrides.push_back(featureRouteSeamsProvider.overrideWithValue(seams));
        rootOverrides.push_back(vaultFormLoadsProvider.overrideWithValue(vaultLoads));
        // The shell names what it was given.
        rootOverrides.push_back(pageShellWrapperProvider.overrideWithValue([](Gtk::Widget* page, const PageShellOptions& o) -> Gtk::Widget* {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            box->set_name("test-shell");
            box->pack_start(*Gtk::make_managed<Gtk::Label>(
                                "shell wideOnly=" + quorvane::boolText(o.wideOnly) + " destination=" + o.phoneDestination +
                                " location=" + o.location),
                            Gtk::PACK_SHRINK);
            box->pack_start(*page, Gtk::PACK_SHRINK);
            return box;
        }));
        RouterFixture::SetUp();
        notFirstLaunch();
    }
    void TearDown() override {
        holder.reset();
        RouterFixture::TearDown();
    }

    // The page the router's top entry builds, with its lines: the page's
    // name first (or the shell's line), then "name: value" per argument.
    Gtk::Widget* build(const std::shared_ptr<Router>& r, const std::string& location, std::any extra = {}) {
        r->go(location, std::move(extra));
        loop.runUntilIdle();
        const PageEntry* top = r->top();
        if (!top || !top->route || !top->route->builder) return nullptr;
        RouteContext ctx = r->context();
        Gtk::Widget* w = top->route->builder(ctx, top->state);
        holder = std::make_unique<Gtk::Box>();
        holder->add(*w);
        return w;
    }
    std::vector<std::string> lines(const std::shared_ptr<Router>& r, const std::string& location,
                                   std::any extra = {}) {
        std::vector<std::string> out;
        collectLabels(build(r, location, std::move(extra)), out);
        return out;
    }
    std::string routeName(const std::shared_ptr<Router>& r) { return r->top() ? r->top()->state.name : ""; }

    std::unique_ptr<Gtk::Box> holder;
    // What the container's routes load; a test fills the seams it needs.
    std::shared_ptr<FeatureRouteSeams> seams = std::make_shared<FeatureRouteSeams>();
    std::shared_ptr<VaultFormLoads> vaultLoads = std::make_shared<VaultFormLoads>();
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(FeatureRoutesTest, EveryRouteOfTheTablesBuildsItsPageWithItsArguments) {
    struct Row {
        const char* location;
        const char* name;
        Lines lines;
    };
    const std::string none = "(none)";
    const Row rows[] = {
        {"/help", "help", {"shell wideOnly=false destination= location=/help", "HelpPage"}},
        {"/help/guide#intro", "help-guide", {"shell wideOnly=false destination= location=/help", "HelpGuidePage", "anchor: intro"}},
        {"/help/faq?section=billing#intro", "help-faq", {"shell wideOnly=false destination= location=/help", "HelpFaqPage", "anchor: billing"}},
        {"/help/faq?section=", "help-faq", {"shell wideOnly=false destination= location=/help", "HelpFaqPage", "anchor: (none)"}},
        {"/settings/connected-apps", "connected-apps", {"ConnectedAppsPage"}},
        {"/settings/privacy", "privacy-security", {"PrivacySecurityPage"}},
        {"/settings/privacy/blocked", "privacy-blocked-members", {"BlockedMembersPage"}},
        {"/settings/privacy/sessions", "privacy-active-sessions", {"ActiveSessionsPage"}},
        {"/settings/sign-in-methods", "sign-in-methods", {"SignInMethodsPage"}},
        {"/settings/link-sign-in", "social-link-confirm", {"SocialLinkConfirmPage"}},
        {"/connect-app", "oauth-consent", {"OAuthConsentPage"}},
        {"/settings/watermarks", "settings-watermarks", {"WatermarksSettingsPage"}},
        {"/settings/credentials", "settings-credentials",
         {"shell wideOnly=true destination=ce location=/settings/credentials", "CredentialsVaultPage", "openAddCe: false"}},
        {"/settings/credentials?add=ce", "settings-credentials",
         {"shell wideOnly=true destination=ce location=/settings/credentials", "CredentialsVaultPage", "openAddCe: true"}},
        {"/settings/credentials?add=CE", "settings-credentials",
         {"shell wideOnly=true destination=ce location=/settings/credentials", "CredentialsVaultPage", "openAddCe: false"}},
        {"/settings/credentials/new", "credential-new",
         {"CredentialFormPage", "credential: (none)", "preset: (none)", "initialKind: (none)"}},
        {"/settings/credentials/ce/new", "ce-entry-new", {"CeEntryFormPage", "mode: create"}},
        {"/settings/credentials/ce/faculty", "ce-entry-faculty", {"CeEntryFormPage", "mode: facultyCredit"}},
        {"/settings/credentials/c7", "credential-detail", {"CredentialDetailPage", "credentialId: c7", "key: c7"}},
        {"/spaces/s1/ce-offerings", "space-ce-offerings", {"CeOfferingsPage", "spaceId: s1"}},
        {"/spaces/s1/ce-offerings/new", "space-ce-offering-new", {"CeOfferingFormPage", "spaceId: s1"}},
        {"/spaces/s1/ce-offerings/o2", "space-ce-offering", {"CeOfferingDetailPage", "spaceId: s1", "offeringId: o2"}},
        {"/drop/review?batch=b9", "drop-review", {"DropReviewPage", "batch: b9", "reviewArgs: DropReviewArgs(0 items)"}},
        {"/drop/review", "drop-review", {"DropReviewPage", "batch: (none)", "reviewArgs: DropReviewArgs(0 items)"}},
        {"/cbde/schools/sc1/cohort", "cbde-cohort-dashboard",
         {"CohortDashboardPage", "schoolId: sc1", "schoolName: School", "key: sc1"}},
        {"/cbde/schools/sc1/cohort/framework", "cbde-competency-framework",
         {"CompetencyFrameworkPage", "schoolId: sc1", "key: sc1"}},
        {"/cbde/schools/sc1/cohort/students/st2", "cbde-student-record",
         {"StudentCompetencyRecordPage", "schoolId: sc1", "studentId: st2", "studentName: Student", "key: sc1/st2"}},
        {"/files", "files", {"shell wideOnly=false destination= location=/files", "FilesPage"}},
        {"/grading", "grading", {"shell wideOnly=false destination= location=/grading", "GradingQueuePage"}},
        {"/calibration", "calibration", {"MyCalibrationPage"}},
        {"/calibration/rounds/r1", "calibration-round", {"CalibrationRoundPage", "roundId: r1"}},
        {"/calibration/rounds/r1/cases/s2", "calibration-grade", {"CalibrationGradePage", "roundId: r1", "slotId: s2"}},
        {"/calibration/rounds/r1/report", "calibration-report", {"CalibrationReportPage", "roundId: r1"}},
        {"/calibration/schools/sc/new", "calibration-new-round", {"CreateCalibrationRoundPage", "schoolId: sc"}},
        {"/calibration/schools/sc/exemplars", "calibration-exemplars", {"CalibrationExemplarsPage", "schoolId: sc"}},
        {"/design-system", "design-system", {"DesignSystemGalleryPage"}},
        {"/people?attribute=school&value=%20UCLA%20&year=2019", "network-roster",
         {"NetworkRosterPage", "query: /people?attribute=school&value=UCLA&year=2019"}},
        {"/people?attribute=city&value=Austin", "network-roster", {"NetworkRosterPage", "query: (none)"}},
        {"/people?attribute=planet&value=Mars", "network-roster", {"NetworkRosterPage", "query: (none)"}},
        {"/jobs", "jobs",
         {"shell wideOnly=true destination= location=/jobs", "JobsBrowsePage", "spaceId: (none)", "spaceName: (none)", "canPost: false"}},
        {"/jobs?spaceId=s1&spaceName=Ortho&canPost=true", "jobs",
         {"shell wideOnly=true destination= location=/jobs", "JobsBrowsePage", "spaceId: s1", "spaceName: Ortho", "canPost: true"}},
        {"/jobs?canPost=TRUE", "jobs",
         {"shell wideOnly=true destination= location=/jobs", "JobsBrowsePage", "spaceId: (none)", "spaceName: (none)", "canPost: false"}},
        {"/jobs/mine", "jobs-mine", {"MyJobsPage"}},
        {"/jobs/new?spaceId=s1", "jobs-new", {"JobEditorPage", "jobId: (none)", "spaceId: s1", "spaceName: (none)"}},
        {"/jobs/j5", "job-detail", {"JobDetailPage", "jobId: j5"}},
        {"/jobs/j5/edit", "job-edit", {"JobEditorPage", "jobId: j5"}},
        {"/welcome", "post-signup-welcome", {"PostSignupWelcomePage"}},
        {"/welcome-tour", "post-signup-tour", {"PostSignupTourPage"}},
        {"/about-you", "about-you", {"AboutYouPage"}},
        {"/rebuilt", "rebuilt", {"AboutYouPage"}},
        {"/@someone", "handle-profile",
         {"shell wideOnly=true destination= location=", "HandleProfilePage", "handle: someone", "signedIn: true"}},
        {"/%40someone", "handle-profile-encoded",
         {"shell wideOnly=true destination= location=", "HandleProfilePage", "handle: someone", "signedIn: true"}},
        {"/public-profile/u9", "public-profile",
         {"shell wideOnly=true destination= location=", "ProfilePage", "memberId: u9"}},
        {"/c/abc?r=ref1", "short-case-link", {"ShortCaseLinkPage", "shortId: abc", "signedIn: true", "referralCode: ref1"}},
        {"/c/abc", "short-case-link", {"ShortCaseLinkPage", "shortId: abc", "signedIn: true", "referralCode: (none)"}},
        {"/join/vouch", "join-vouch", {"VouchRequestsPage", "token: (none)"}},
        {"/referrals/vouch", "referral-vouch-requests", {"VouchRequestsPage", "token: (none)"}},
    };
    auto r = signedIn();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.location);
        EXPECT_EQ(lines(r, row.location), row.lines);
        EXPECT_EQ(routeName(r), row.name);
    }
}

TEST_F(FeatureRoutesTest, PagesLoadedOnDemandLoadTheirUnitOnceRegisteredAndShowTheirRoutesArguments) {
    struct Row {
        const char* location;
        std::any extra;
        const char* unit;
        Lines lines;
    };
    const Row rows[] = {
        {"/case/c7?scroll-to-comments=true", {}, "case_detail",
         {"CaseDetailPage", "caseId: c7", "scrollToComments: true", "showFeedback: false"}},
        {"/case/c3/image-comment", std::string("comment"), "image_comment", {"ImageCommentView", "caseId: c3"}},
        {"/me/progress", {}, "my_progress", {"MyProgressPage"}},
        {"/admin/spaces/s2?tab=members", {}, "admin_space_detail",
         {"AdminSpaceDetailPage", "spaceId: s2", "tab: members"}},
        {"/admin/users/invite", {}, "user_invitation", {"UserInvitationPage"}},
        {"/admin/emails/templates/t1", {}, "email_template_editor", {"EmailTemplateEditorPage", "templateId: t1"}},
    };
    std::vector<std::string> loaded;
    rootOverrides.push_back(codeUnitsProvider.overrideWith([&loaded](Ref) {
        return std::make_shared<CodeUnits>([&loaded](const std::string& unit) {
            loaded.push_back(unit);
            return makeReadyFuture();
        });
    }));
    auto shown = [&](const Row& row) {
        Gtk::Widget* page = build(signedIn(), row.location, row.extra);
        loop.runUntilIdle();
        Lines out;
        collectLabels(page, out);
        return out;
    };
    // Until the pages arrive, each route shows its placeholder and loads nothing.
    restart();
    for (const auto& row : rows) EXPECT_EQ(shown(row), row.lines) << row.location;
    EXPECT_TRUE(loaded.empty());
    addDeferredPages(hooks->pages);
    restart();
    for (const auto& row : rows) {
        loaded.clear();
        if (std::string(row.unit) == "case_detail") {
            // The case page itself, once its unit is there.
            Gtk::Widget* page = build(signedIn(), row.location, row.extra);
            loop.runUntilIdle();
            EXPECT_NE(findNamed(page, "case-detail-page"), nullptr) << row.location;
        } else if (std::string(row.unit) == "admin_space_detail") {
            // The console's space page has arrived: the route builds it behind
            // its manage gate, which this test's member never passes.
            Gtk::Widget* page = build(signedIn(), row.location, row.extra);
            loop.runUntilIdle();
            EXPECT_NE(findNamed(page, "admin-space-detail-gate"), nullptr) << row.location;
        } else if (std::string(row.unit) == "user_invitation") {
            // The invite page has arrived: behind the administrators' gate.
            Gtk::Widget* page = build(signedIn(), row.location, row.extra);
            loop.runUntilIdle();
            EXPECT_NE(findNamed(page, "admin-user-invitation-gate"), nullptr) << row.location;
        } else if (std::string(row.unit) == "my_progress") {
            // The progress page itself: this test signs no member in.
            EXPECT_EQ(shown(row), (std::vector<std::string>{"My Progress", "Sign in to view your competency progress."}))
                << row.location;
        } else {
            EXPECT_EQ(shown(row), row.lines) << row.location;
        }
        EXPECT_EQ(loaded, std::vector<std::string>{row.unit}) << row.location;
    }
}

TEST_F(FeatureRoutesTest, ChangelogLandsOnTheRoadmapInBothRouters) {
    EXPECT_EQ(go(signedIn(), "/changelog"), "/roadmap?section=changelog");
    EXPECT_EQ(go(signedOut(), "/changelog"), "/roadmap?section=changelog");
}

TEST_F(FeatureRoutesTest, SignedOutRoutesAndTheirEdgeCases) {
    auto r = signedOut();
    EXPECT_EQ(lines(r, "/%40someone"), (Lines{"HandleProfilePage", "handle: someone", "signedIn: false"}));
    EXPECT_EQ(routeName(r), "public-handle-profile-encoded");
    EXPECT_EQ(lines(r, "/c/abc"), (Lines{"ShortCaseLinkPage", "shortId: abc", "signedIn: false", "referralCode: (none)"}));
    EXPECT_EQ(lines(r, "/roadmap?section=x"), (Lines{"RoadmapPage", "section: x"}));
    EXPECT_EQ(lines(r, "/help/faq#top"), (Lines{"shell wideOnly=false destination= location=/help", "HelpFaqPage", "anchor: top"}));
    // Only "true" marks the reset as done.
    auto login = lines(r, "/login?password_reset_success=TRUE");
    EXPECT_NE(std::find(login.begin(), login.end(), "passwordReset: false"), login.end());
    login = lines(r, "/login?password_reset_success=true");
    EXPECT_NE(std::find(login.begin(), login.end(), "passwordReset: true"), login.end());
    // The e-mail address is pre-filled from a non-empty text only.
    auto emailOf = [&](std::any extra) {
        auto l = lines(r, "/apply", std::move(extra));
        for (auto& s : l)
            if (s.rfind("email: ", 0) == 0) return s;
        return std::string("(no email line)");
    };
    EXPECT_EQ(emailOf(std::string("a@b.c")), "email: a@b.c");
    EXPECT_EQ(emailOf(std::string("")), "email: (none)");
    EXPECT_EQ(emailOf(42), "email: (none)");
    EXPECT_EQ(emailOf(ApplyHandOff{"a@b.c", true}), "email: a@b.c");
    // Consent comes with the login page's hand-off only, never from the link.
    auto termsOf = [&](const std::string& location, std::any extra) {
        for (auto& s : lines(r, location, std::move(extra)))
            if (s.rfind("termsAccepted: ", 0) == 0) return s;
        return std::string("(no terms line)");
    };
    EXPECT_EQ(termsOf("/apply?profileType=dentalStudent&termsAccepted=true", {}), "termsAccepted: false");
    EXPECT_EQ(termsOf("/apply?termsAccepted=true", std::string("a@b.c")), "termsAccepted: false");
    EXPECT_EQ(termsOf("/apply?termsAccepted=true", ApplyHandOff{"a@b.c", true}), "termsAccepted: true");
    EXPECT_EQ(termsOf("/apply", ApplyHandOff{"a@b.c", false}), "termsAccepted: false");
    // Referral pages are the signed-in router's only.
    EXPECT_EQ(go(r, "/referrals/vouch"), "/login?intendedRoute=%2Freferrals%2Fvouch");
    EXPECT_EQ(go(r, "/signup?r=x"), "/apply?r=x");
    EXPECT_EQ(go(r, "/register"), "/apply");
}

TEST_F(FeatureRoutesTest, LiteralChildrenWinOverParameters) {
    auto r = signedIn();
    build(r, "/settings/credentials/new");
    EXPECT_EQ(routeName(r), "credential-new");
    build(r, "/settings/credentials/ce/new");
    EXPECT_EQ(routeName(r), "ce-entry-new");
    build(r, "/settings/credentials/ce/e1");
    EXPECT_EQ(routeName(r), "ce-entry-edit");
    build(r, "/settings/credentials/new/edit");
    EXPECT_EQ(routeName(r), "credential-edit");
    build(r, "/jobs/mine");
    EXPECT_EQ(routeName(r), "jobs-mine");
}

TEST_F(FeatureRoutesTest, ExtrasAreReadByTypeAndOthersIgnored) {
    auto r = signedIn();
    EXPECT_EQ(lines(r, "/settings/credentials/new", CredentialFormPreset{"license", std::nullopt}),
              (Lines{"CredentialFormPage", "credential: (none)", "preset: license", "initialKind: (none)"}));
    EXPECT_EQ(lines(r, "/settings/credentials/new", std::string("dea")),
              (Lines{"CredentialFormPage", "credential: (none)", "preset: (none)", "initialKind: dea"}));
    EXPECT_EQ(lines(r, "/settings/credentials/new", 3.5),
              (Lines{"CredentialFormPage", "credential: (none)", "preset: (none)", "initialKind: (none)"}));
    NamedExtra names{{"schoolName", std::string("Dental U")}, {"studentName", 7}};
    EXPECT_EQ(lines(r, "/cbde/schools/sc1/cohort", names),
              (Lines{"CohortDashboardPage", "schoolId: sc1", "schoolName: Dental U", "key: sc1"}));
    EXPECT_EQ(lines(r, "/cbde/schools/sc1/cohort/students/st2", names),
              (Lines{"StudentCompetencyRecordPage", "schoolId: sc1", "studentId: st2", "studentName: Student", "key: sc1/st2"}));
    EXPECT_EQ(lines(r, "/cbde/schools/sc1/cohort", std::string("not a map")),
              (Lines{"CohortDashboardPage", "schoolId: sc1", "schoolName: School", "key: sc1"}));
    ChatMediaMessages given(2);
    given[0].id = "m1";
    given[1].id = "m2";
    EXPECT_EQ(lines(r, "/chat/c1/media", given), (Lines{"ChatMediaPage", "chatId: c1", "messages: 2"}));
}

TEST_F(FeatureRoutesTest, VaultFormsLoadTheirRecordAndRetryKeepingTheLastError) {
    std::vector<Promise<CeEntry>> loads;
    std::vector<std::string> asked;
    vaultLoads->getCeEntry = [&](const std::string& id) {
        asked.push_back(id);
        loads.emplace_back();
        return loads.back().future();
    };
    auto r = signedIn();
    Gtk::Widget* page = build(r, "/settings/credentials/ce/e1", CeExtraction{std::string("Implants 101")});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(asked, (std::vector<std::string>{"e1"}));
    EXPECT_NE(findNamed(page, "route-progress"), nullptr);
    std::vector<std::string> l;
    collectLabels(page, l);
    EXPECT_EQ(l.front(), "CE entry");

    loads[0].setException(std::runtime_error("offline"));
    loop.runUntilIdle();
    VaultErrorState* shown = nullptr;
    std::function<void(Gtk::Widget*)> find = [&](Gtk::Widget* w) {
        if (auto* e = dynamic_cast<VaultErrorState*>(w)) shown = e;
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (auto* ch : c->get_children()) find(ch);
    };
    find(page);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->shownMessage(), "Something went wrong. Please try again.");
    ASSERT_NE(shown->retryButton(), nullptr);
    shown->retryButton()->clicked();
    loop.runUntilIdle();
    EXPECT_EQ(asked.size(), 2u);
    // The error stays while the new load runs.
    shown = nullptr;
    find(page);
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(findNamed(page, "route-progress"), nullptr);

    loads[1].setValue(CeEntry{.id = "e1", .confirmed = false});
    loop.runUntilIdle();
    l.clear();
    collectLabels(page, l);
    EXPECT_EQ(l, (Lines{"CE entry", "CeEntryFormPage", "mode: confirmDraft", "entry: e1", "extraction: Implants 101", "key: e1"}));
}

TEST_F(FeatureRoutesTest, AnotherCredentialsEditorLoadsAfresh) {
    std::vector<std::string> asked;
    vaultLoads->getCredential = [&](const std::string& id) {
        asked.push_back(id);
        VaultCredentialDetail detail;
        detail.credential.id = id;
        return makeReadyFuture(detail);
    };
    auto r = signedIn();
    r->go("/settings/credentials/a/edit");
    loop.runUntilIdle();
    const std::string firstKey = r->top()->state.pageKey;
    Gtk::Widget* page = build(r, "/settings/credentials/b/edit");
    EXPECT_NE(r->top()->state.pageKey, firstKey);
    loop.runUntilIdle();
    std::vector<std::string> l;
    collectLabels(page, l);
    EXPECT_EQ(l, (Lines{"Edit credential", "CredentialFormPage", "credential: b", "key: b"}));
    EXPECT_EQ(asked.back(), "b");
}

TEST_F(FeatureRoutesTest, ChatMediaLoadsItsOwnMessagesAndGoesBackToTheChat) {
    std::vector<Promise<ChatMediaMessages>> loads;
    seams->chatMessages = [&](const std::string&) {
        loads.emplace_back();
        return loads.back().future();
    };
    auto r = signedIn();
    Gtk::Widget* page = build(r, "/chat/a%20b/media");
    std::vector<std::string> l;
    collectLabels(page, l);
    EXPECT_EQ(l, (Lines{"Photos"}));
    EXPECT_NE(findNamed(page, "route-progress"), nullptr);
    loads[0].setException(std::runtime_error("offline"));
    loop.runUntilIdle();
    l.clear();
    collectLabels(page, l);
    EXPECT_NE(std::find(l.begin(), l.end(), "Unable to load photos"), l.end());
    auto* back = dynamic_cast<Gtk::Button*>(findNamed(page, "chat-media-back"));
    ASSERT_NE(back, nullptr);
    back->clicked();
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "/chat/a%20b");
}

TEST_F(FeatureRoutesTest, CredentialsBackWithoutHistoryGoesToTheFeed) {
    auto r = signedIn();
    go(r, "/settings/credentials");
    build(r, "/settings/credentials");
    // The scope lives with the page the navigator would show; the built one
    // registers the same page key.
    EXPECT_TRUE(r->backDispatcher().handleBack());
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "/?tab=feed");

    go(r, "/?tab=feed");
    r->push("/settings/credentials").ignore();
    loop.runUntilIdle();
    const PageEntry* top = r->top();
    RouteContext ctx = r->context();
    holder = std::make_unique<Gtk::Box>();
    holder->add(*top->route->builder(ctx, top->state));
    EXPECT_TRUE(r->backDispatcher().handleBack());
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "/?tab=feed");
    EXPECT_EQ(r->pages().size(), 1u);
}

TEST_F(FeatureRoutesTest, NetworkQueryAndItsRosterPush) {
    auto q = NetworkQuery::fromQueryParameters({{"attribute", "city"}, {"value", " Austin "}, {"state", " TX "},
                                                {"year", "20x"}, {"label", ""}});
    ASSERT_TRUE(q);
    EXPECT_EQ(q->value, "Austin");
    EXPECT_EQ(q->state, "TX");
    EXPECT_EQ(q->year, std::nullopt);
    EXPECT_EQ(q->toLocation(), "/people?attribute=city&value=Austin&state=TX");
    EXPECT_FALSE(NetworkQuery::fromQueryParameters({{"attribute", "school"}, {"value", "  "}}));
    auto r = signedIn();
    go(r, "/?tab=feed");
    pushNetworkRoster(*r, *q).ignore();
    loop.runUntilIdle();
    EXPECT_EQ(r->pages().size(), 2u);
    EXPECT_EQ(r->top()->state.name, "network-roster");
}
