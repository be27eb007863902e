// The consent page in a real window against the local backend, as the demo
// member answering the seeded client that asks for consent: the countdown on
// the test loop's clock running out, Allow and Don't allow sent to the
// challenge's path, a decision that fails and one the backend refuses, the
// page opened with nothing pending, and the keyboard. Also the remaining-time
// format as a table.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/services/auth/oauth/oauth_connect.h"
#include "app/views/settings/oauth_consent/oauth_consent_page.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/keyboard_walk.h"
#include "tests/app/views/settings/demo_member_backend.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane {
namespace {

namespace vt = viewtest;
using Json = nlohmann::ordered_json;
using std::chrono::seconds;

TEST(OAuthConsentRules, TheRemainingTimeReadsInSecondsThenMinutes) {
    const std::vector<std::pair<std::chrono::microseconds, std::string>> cases{
        {seconds(-5), "0s"},        {seconds(0), "0s"},         {std::chrono::milliseconds(400), "0s"},
        {seconds(1), "1s"},         {seconds(45), "45s"},       {seconds(59), "59s"},
        {seconds(60), "1:00"},      {seconds(247), "4:07"},     {seconds(720), "12:00"},
        {seconds(5400), "90:00"},   {std::chrono::milliseconds(60'900), "1:00"},
    };
    for (const auto& [remaining, text] : cases) EXPECT_EQ(formatConsentRemaining(remaining), text) << remaining.count();
}

class OAuthConsentUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        PendingOAuthConsent::clear();
        ASSERT_TRUE(backend.start());
    }
    void TearDown() override {
        window.reset();
        vt::settle(loop);
        container.reset();
        loop.runUntilIdle();
        backend.stop();
        PendingOAuthConsent::clear();
    }
    // A fresh challenge of the seeded client, from the backend's authorize
    // answer, valid for `validFor` on the test loop's clock.
    OAuthConsentChallenge challenge(std::chrono::microseconds validFor = std::chrono::minutes(10)) {
        httplib::Client client("127.0.0.1", backend.server->port());
        httplib::Params q{{"client_id", "case-helper"},
                          {"redirect_uri", "http://127.0.0.1:47012/callback"},
                          {"code_challenge", "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"},
                          {"code_challenge_method", "S256"},
                          {"response_type", "code"},
                          {"state", "s1"}};
        auto r = client.Get("/sso/oauth/authorize", q, {{"Authorization", "Bearer " + backend.session->bearer.value_or("")}});
        EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
        auto c = OAuthConsentChallenge::fromJson(Json::parse(r ? r->body : "{}"));
        EXPECT_TRUE(c.has_value());
        if (!c) return {};
        c->redirectScheme = "http";
        c->expiresAt = platform::LoopClock(loop).now().add(validFor);
        return *c;
    }
    void open(std::optional<OAuthConsentChallenge> c) {
        if (c) PendingOAuthConsent::set(std::move(*c));
        platform::ProviderContainer::Options o;
        o.overrides = backend.overrides();
        OAuthCompletionHooks hooks = OAuthCompletionHooks::defaults();
        hooks.launch = [this](const std::string& url) {
            launched.push_back(url);
            return platform::makeReadyFuture();
        };
        o.overrides.push_back(oauthCompletionHooksProvider.overrideWithValue(hooks));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 900);
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        snackbars->add(*holder);
        host->add(*snackbars);
        window->add(*host);
        platform::ProviderScope::attach(*host, *container);
        page = Gtk::make_managed<OAuthConsentPage>(*container);
        holder->pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
        window->show_all();
        vt::settle(loop);
    }
    Gtk::Widget* find(const std::string& name) {
        for (Gtk::Widget* w : vt::findAll(window.get(), name))
            if (w->get_mapped()) return w;
        return nullptr;
    }
    MButton* button(const std::string& key) { return dynamic_cast<MButton*>(find(key)); }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* x) {
            if (auto* l = dynamic_cast<Gtk::Label*>(x);
                l && !dynamic_cast<MIcon*>(x) && x->get_mapped() && !l->get_text().empty())
                out.push_back(l->get_text());
            if (auto* c = dynamic_cast<Gtk::Container*>(x))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        walk(window.get());
        return out;
    }
    bool shows(const std::string& text) {
        const auto all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    std::string countdown() {
        auto* l = dynamic_cast<Gtk::Label*>(find("oauthConsent.countdown"));
        return l ? std::string(l->get_text()) : std::string("(none)");
    }
    // Until the decision's answer is back from the server.
    bool answered() {
        const bool back = loop.runUntil([&] { return !page->busy(); });
        vt::settle(loop);
        return back;
    }
    int posts() { return backend.requests("POST /sso/oauth/consent"); }

    platform::TestEventLoop loop;
    testing_settings::DemoMemberBackend backend;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    OAuthConsentPage* page = nullptr;
    std::vector<std::string> launched;
};

TEST_F(OAuthConsentUiTest, TheSheetSaysWhoAsksForWhatAndCountsDownToExpiry) {
    open(challenge(seconds(61)));
    EXPECT_EQ(page->view(), "sheet");
    EXPECT_FALSE(PendingOAuthConsent::current()) << "the page takes the challenge";
    EXPECT_TRUE(shows("Case Helper wants to use your Quorvane account"));
    EXPECT_TRUE(shows("case-helper.example"));
    EXPECT_TRUE(shows("If you allow this, it will be able to:"));
    EXPECT_TRUE(shows("Read your profile"));
    EXPECT_TRUE(shows("profile:read"));
    EXPECT_TRUE(shows("Read your cases"));
    EXPECT_TRUE(shows("You will be returned to 127.0.0.1:47012"));
    EXPECT_EQ(countdown(), "This request expires in 1:01");
    Gtk::Widget* sheet = find("oauthConsent.sheet");
    loop.advance(seconds(1));
    EXPECT_EQ(countdown(), "This request expires in 1:00");
    EXPECT_EQ(find("oauthConsent.sheet"), sheet) << "a tick redraws only the label";
    loop.advance(seconds(1));
    EXPECT_EQ(countdown(), "This request expires in 59s");
    loop.advance(seconds(59));
    EXPECT_EQ(page->view(), "expired");
    EXPECT_TRUE(shows("This request has expired."));
    EXPECT_TRUE(shows("Nothing was connected. Start again from the app that asked."));
    EXPECT_EQ(button("oauthConsent.allow"), nullptr);
    EXPECT_EQ(button("oauthConsent.deny"), nullptr);
    loop.advance(seconds(5));
    EXPECT_EQ(page->view(), "expired");
    EXPECT_EQ(posts(), 0);
}

TEST_F(OAuthConsentUiTest, AllowSendsTheDecisionOnceAndReturnsToTheApp) {
    open(challenge());
    ASSERT_NE(button("oauthConsent.allow"), nullptr);
    button("oauthConsent.allow")->clicked();
    // A second press while the first is sent does nothing.
    EXPECT_TRUE(page->busy());
    page->decide(true).ignore();
    page->decide(false).ignore();
    ASSERT_TRUE(answered());
    EXPECT_EQ(posts(), 1);
    ASSERT_EQ(launched.size(), 1U);
    EXPECT_EQ(launched[0].rfind("http://127.0.0.1:47012/callback?", 0), 0U) << launched[0];
    EXPECT_NE(launched[0].find("code="), std::string::npos) << launched[0];
    EXPECT_EQ(snackbars->currentMessage(), "Connected. You can disconnect it any time in Settings.");
    // The backend now lists the app.
    httplib::Client client("127.0.0.1", backend.server->port());
    auto r = client.Get("/users/me/connected-apps", {{"Authorization", "Bearer " + backend.session->bearer.value_or("")}});
    ASSERT_TRUE(r && r->status == 200);
    EXPECT_NE(r->body.find("Case Helper"), std::string::npos) << r->body;
}

TEST_F(OAuthConsentUiTest, DontAllowSendsTheRefusalAndReturnsToTheApp) {
    open(challenge());
    button("oauthConsent.deny")->clicked();
    ASSERT_TRUE(answered());
    EXPECT_EQ(posts(), 1);
    ASSERT_EQ(launched.size(), 1U);
    EXPECT_NE(launched[0].find("error=access_denied"), std::string::npos) << launched[0];
    EXPECT_EQ(snackbars->currentMessage(), "Not connected. Nothing was shared.");
    httplib::Client client("127.0.0.1", backend.server->port());
    auto r = client.Get("/users/me/connected-apps", {{"Authorization", "Bearer " + backend.session->bearer.value_or("")}});
    ASSERT_TRUE(r && r->status == 200);
    EXPECT_EQ(r->body.find("Case Helper"), std::string::npos) << r->body;
}

TEST_F(OAuthConsentUiTest, AFailedDecisionShowsTheSheetAgainForAnotherTry) {
    open(challenge());
    backend.server->faults().failNext("POST", "/sso/oauth/consent", 500, 1);
    button("oauthConsent.allow")->clicked();
    ASSERT_TRUE(answered());
    EXPECT_EQ(snackbars->currentMessage(), "Could not send your answer. Please try again.");
    EXPECT_EQ(page->view(), "sheet");
    EXPECT_TRUE(launched.empty());
    ASSERT_NE(button("oauthConsent.allow"), nullptr);
    EXPECT_TRUE(button("oauthConsent.allow")->enabled());
    snackbars->clearSnackbars();
    button("oauthConsent.allow")->clicked();
    ASSERT_TRUE(answered());
    EXPECT_EQ(posts(), 2);
    EXPECT_EQ(snackbars->currentMessage(), "Connected. You can disconnect it any time in Settings.");
    EXPECT_EQ(launched.size(), 1U);
}

TEST_F(OAuthConsentUiTest, ARefusedDecisionEndsOnItsOwnView) {
    struct Case {
        int status;
        const char* view;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {404, "startAgain", "This request is no longer valid.", "Nothing was connected. Start again from the app that asked."},
        {400, "startAgain", "This request is no longer valid.", "Nothing was connected. Start again from the app that asked."},
        {503, "unavailable", "Connecting apps is unavailable right now.", "Nothing was connected. Please try again later."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        open(challenge());
        backend.server->faults().failNext("POST", "/sso/oauth/consent", c.status, 1);
        button("oauthConsent.deny")->clicked();
        ASSERT_TRUE(answered());
        EXPECT_EQ(page->view(), c.view);
        EXPECT_TRUE(shows(c.title));
        EXPECT_TRUE(shows(c.message));
        EXPECT_EQ(button("oauthConsent.allow"), nullptr);
        // The kept result stands over the expiry.
        loop.advance(std::chrono::minutes(11));
        EXPECT_EQ(page->view(), c.view);
        EXPECT_TRUE(launched.empty());
        window.reset();
        vt::settle(loop);
        container.reset();
    }
}

TEST_F(OAuthConsentUiTest, OpenedWithNothingPendingThereIsNothingToApprove) {
    open(std::nullopt);
    EXPECT_EQ(page->view(), "nothing");
    EXPECT_TRUE(shows("There is nothing to approve."));
    EXPECT_TRUE(shows("Start again from the app that asked to connect."));
    EXPECT_EQ(find("oauthConsent.countdown"), nullptr);
}

TEST_F(OAuthConsentUiTest, AChallengeWithoutScopesOrExpiryAsksForNothingAndNeverExpires) {
    OAuthConsentChallenge c = challenge();
    c.scopes.clear();
    c.expiresAt.reset();
    open(c);
    EXPECT_TRUE(shows("It is not asking for access to anything."));
    EXPECT_EQ(find("oauthConsent.countdown"), nullptr);
    loop.advance(std::chrono::hours(2));
    EXPECT_EQ(page->view(), "sheet");
    EXPECT_NE(button("oauthConsent.allow"), nullptr);
    EXPECT_NE(button("oauthConsent.deny"), nullptr);
}

TEST_F(OAuthConsentUiTest, TabReachesAllowAndDontAllowEachNamedForWhatItDoes) {
    open(challenge());
    std::vector<std::string> names;
    for (Gtk::Widget* f : vt::tabWalk(*window, loop, *find("oauthConsent.allow"), 20))
        if (f) names.push_back(uitest::accessibleOf(*f).name);
    auto has = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); };
    EXPECT_TRUE(has("Allow Case Helper to use your account"));
    EXPECT_TRUE(has("Don't allow Case Helper to use your account"));
    EXPECT_TRUE(has("Back"));
}

}  // namespace
}  // namespace quorvane
