// "/join" signed out, the application wired as main() wires it, against
// the local backend in this process over its TLS gRPC: with a colleague's
// link the NPI field follows the role, the join waits for the colleague's
// vouch, a school e-mail's code is asked for and confirmed, and the request
// link is shared (renewed once it has lapsed, and the renewed one kept);
// with invitations closed the page offers the application, carrying the
// link's code. The settings, invite, vouch and staff steps are also read by
// another process over the accessibility bus.
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <string>
#include <vector>

#include "app/config/router/app_router.h"
#include "app/services/grpc/transport/grpc_transport_config.h"
#include "app/views/referral_invite/invite_page.h"
#include "app/views/referral_invite/join_page.h"
#include "app/views/referral_invite/staff_queue_page.h"
#include "app/views/referral_invite/vouch_requests_page.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "platform/ui/snackbar_host.h"
#include "app/widgets/shared/copy_to_clipboard.h"
#include "app/widgets/shared/share_link.h"
#include "app/api/endpoints.h"
#include "platform/router/router.h"
#include "platform/ui/provider_binding.h"
#include "platform/time/clock.h"
#include "tests/app/config/quorvane_app/app_journey.h"
#include "tests/app/views/a11y/atspi_probe_run.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

struct CopiedLinks final : TextClipboard {
    std::vector<std::string> copies;
    platform::Future<bool> setText(Gtk::Widget&, const std::string& text) override {
        copies.push_back(text);
        return platform::Future<bool>::ready(true);
    }
};

struct NoShareSheet final : LinkSharer {
    platform::Future<void> share(Gtk::Widget&, const std::string&, const platform::ShareOrigin&) override {
        return platform::Future<void>::failed(std::make_exception_ptr(std::runtime_error("no share sheet here")));
    }
};

class JoinJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        backendGrpc = true;
        if (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).find("Closed") !=
            std::string::npos)
            backendSettings["referral-join"] = "off";
        backendSettings["referral-network"] = "on";
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
        openTheApp(1440, 900,
                   {grpcTransportConfigProvider.overrideWithValue(GrpcTransportConfig{
                        "https://127.0.0.1:" + std::to_string(server->grpcPort()), "", server->grpcRootCertificatePem()}),
                    textClipboardProvider.overrideWithValue(std::static_pointer_cast<TextClipboard>(copied)),
                    linkSharerProvider.overrideWithValue(std::static_pointer_cast<LinkSharer>(
                        std::make_shared<NoShareSheet>()))});
    }
    platform::Router& signedOut() { return *AppRouter::loginRouterConfig(*container); }
    JoinPage* join() {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "join-page"))
            if (auto* p = dynamic_cast<JoinPage*>(w); p && w->get_mapped()) return p;
        return nullptr;
    }
    JoinPage* open(const std::string& location) {
        EXPECT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr; }));
        signedOut().push(location).ignore();
        EXPECT_TRUE(runAdvancing([&] { return join() != nullptr; }));
        return join();
    }
    bool mapped(const char* name) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), name))
            if (w->get_mapped()) return true;
        return false;
    }
    std::string schoolCode() {
        std::lock_guard lock(logMutex);
        for (auto it = mails.rbegin(); it != mails.rend(); ++it)
            if (auto at = it->find(": "); it->find("school code for ") != std::string::npos && at != std::string::npos)
                return it->substr(it->rfind(": ") + 2);
        return "";
    }

    // Whether the window, read by another process over the accessibility
    // bus, holds a node with this name or text.
    bool overTheBusHolds(const std::string& part) {
        std::string failure;
        auto text = a11y_probe::run(QUORVANE_ATSPI_TREE_PROBE, {"-"},
                                    [&](const auto& done) { return waitAnsweringInRealTime(done); }, &failure);
        if (!text) {
            ADD_FAILURE() << failure;
            return false;
        }
        for (const auto& n : a11y_probe::treeNodesOf(*text))
            if (n.name.find(part) != std::string::npos || n.text.find(part) != std::string::npos) return true;
        ADD_FAILURE() << "not over the bus: " << part << "\n" << *text;
        return false;
    }

    std::shared_ptr<CopiedLinks> copied = std::make_shared<CopiedLinks>();
};

TEST_F(JoinJourneyTest, ThroughAColleaguesLinkTheJoinWaitsConfirmsItsCodeAndSharesItsRequestLink) {
    JoinPage* page = open("/join?r=danarey3s0");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->shownView(), "form");
    EXPECT_TRUE(mapped("join-npi")) << "a dentist gives an NPI";
    saveScreenshot("join-form-1440");
    page->chooseRole("student");
    viewtest::settle(loop);
    EXPECT_FALSE(mapped("join-npi"));
    page->firstNameField().set_text("Avery");
    page->lastNameField().set_text("Quinn");
    page->emailField().set_text("avery@umich.edu");
    page->stateField().set_text("MI");
    page->npiField().set_text("123");
    auto* cont = dynamic_cast<Gtk::Button*>(viewtest::findAll(window.get(), "join-continue").front());
    cont->clicked();
    EXPECT_FALSE(cont->get_sensitive()) << "one call at a time";
    ASSERT_TRUE(runAdvancing([&] { return page->shownView() == "pending"; })) << page->error().value_or("");
    EXPECT_EQ(page->status()->vouchesNeeded, 1);
    viewtest::settle(loop, 2);
    EXPECT_TRUE(mapped("join-code")) << "a school address is confirmed with its code";
    saveScreenshot("join-pending-1440");
    window->resize(900, 900);
    ASSERT_TRUE(runAdvancing([&] { return window->get_allocated_width() == 900; }));
    saveScreenshot("join-pending-900");

    page->codeField().set_text("000000");
    page->confirmCode();
    ASSERT_TRUE(runAdvancing([&] { return !page->busy() && page->error(); }));
    EXPECT_EQ(page->error(), "That code did not work.");
    page->codeField().set_text(schoolCode());
    page->confirmCode();
    ASSERT_TRUE(runAdvancing([&] { return !page->busy() && page->status()->schoolEmailConfirmed; }));
    EXPECT_FALSE(page->error());
    viewtest::settle(loop, 2);
    EXPECT_FALSE(mapped("join-code"));

    const std::string token = page->started()->requestToken;
    page->shareLink();
    ASSERT_TRUE(runAdvancing([&] { return !page->busy() && !copied->copies.empty(); }));
    EXPECT_EQ(copied->copies.back(), vouchRequestLink(Endpoints::appBaseUrl(), token));
    EXPECT_EQ(page->started()->requestToken, token) << "a live link is shared as it is";
}

TEST_F(JoinJourneyTest, TheDemoMemberVouchesForTheSeededNewcomerThroughHerRequestLink) {
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    AppRouter::authenticatedRouterConfig(*container)->push("/join/vouch?t=seededvouchrequest0000000000000a").ignore();
    const auto sheet = [&] { return viewtest::mappedOf<VouchSheet>(window.get(), "vouch-sheet"); };
    ASSERT_TRUE(runAdvancing([&] { return sheet() != nullptr; })) << "the link opens its sheet at once";
    saveScreenshot("vouch-sheet-1440");
    EXPECT_FALSE(sheet()->confirmButton().get_sensitive());
    sheet()->reasonField().set_text("classmate at Michigan");
    sheet()->acknowledgement().set_active(true);
    sheet()->confirmButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return sheet() == nullptr; })) << "closed once the vouch is in";
    auto* page = viewtest::mappedOf<VouchRequestsPage>(window.get(), "vouch-requests-page");
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->linkError());
    EXPECT_EQ(platform::SnackbarHost::root()->currentMessage(), "Riley Park is in. Thank you for vouching.");
    window->resize(900, 900);
    ASSERT_TRUE(runAdvancing([&] { return window->get_allocated_width() == 900; }));
    saveScreenshot("vouch-requests-900");
}

TEST_F(JoinJourneyTest, FromTheSettingsTheDemoMemberSharesHerLinkSeesTheBoardAndVouches) {
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    platform::Router& router = *AppRouter::authenticatedRouterConfig(*container);
    router.push("/settings").ignore();
    const auto tap = [&](const char* name) {
        auto* target = viewtest::mappedOf<MTappable>(window.get(), name);
        if (target) target->activate();
        return target != nullptr;
    };
    ASSERT_TRUE(runAdvancing([&] { return viewtest::mappedOf<MTappable>(window.get(), "settings-invite-colleagues"); }))
        << "the referral network is on: the account tab leads to it";
    EXPECT_TRUE(overTheBusHolds("Invite colleagues"));
    ASSERT_TRUE(tap("settings-invite-colleagues"));
    const auto invite = [&] { return viewtest::mappedOf<InvitePage>(window.get(), "invite-colleagues-page"); };
    ASSERT_TRUE(runAdvancing([&] { return invite() && invite()->shownState() == "summary"; }));
    EXPECT_TRUE(overTheBusHolds("Share your link"));
    EXPECT_TRUE(overTheBusHolds("Vouch requests"));
    saveScreenshot("invite-1440");
    auto* share = viewtest::mappedOf<Gtk::Button>(window.get(), "invite-share");
    ASSERT_NE(share, nullptr);
    share->clicked();
    ASSERT_TRUE(runAdvancing([&] { return !copied->copies.empty(); }));
    EXPECT_NE(copied->copies.back().find("/join?r="), std::string::npos) << copied->copies.back();
    ASSERT_TRUE(runAdvancing([&] {
        return platform::SnackbarHost::root() && platform::SnackbarHost::root()->currentMessage() == "Link copied";
    }));
    window->resize(900, 900);
    ASSERT_TRUE(runAdvancing([&] { return window->get_allocated_width() == 900; }));
    saveScreenshot("invite-900");

    ASSERT_TRUE(tap("invite-leaderboard"));
    const auto board = [&] { return viewtest::mappedOf<LeaderboardPage>(window.get(), "leaderboard-page"); };
    ASSERT_TRUE(runAdvancing([&] { return board() && board()->shownState() == "board"; }));
    saveScreenshot("leaderboard-900");
    window->resize(1440, 900);
    ASSERT_TRUE(runAdvancing([&] { return window->get_allocated_width() == 1440; }));
    saveScreenshot("leaderboard-1440");
    router.pop();
    ASSERT_TRUE(runAdvancing([&] { return invite() != nullptr && board() == nullptr; }));

    ASSERT_TRUE(tap("invite-vouch-requests"));
    const auto requests = [&] { return viewtest::mappedOf<VouchRequestsPage>(window.get(), "vouch-requests-page"); };
    ASSERT_TRUE(runAdvancing([&] { return requests() && requests()->shownState() == "list"; }));
    saveScreenshot("vouch-requests-1440");
    ASSERT_TRUE(tap("vouch-join-seeded-riley-park")) << "the newcomer the demo member's code brought";
    const auto sheet = [&] { return viewtest::mappedOf<VouchSheet>(window.get(), "vouch-sheet"); };
    ASSERT_TRUE(runAdvancing([&] { return sheet() != nullptr; }));
    EXPECT_TRUE(overTheBusHolds("Vouch for Riley Park?"));
    sheet()->acknowledgement().set_active(true);
    sheet()->confirmButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return !sheet()->busy() && sheet()->error(); }));
    EXPECT_EQ(sheet()->error(), "Add one line saying why (up to 140 characters).") << "the service wants a reason";
    sheet()->reasonField().set_text("she works at my practice");
    sheet()->confirmButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return sheet() == nullptr; }));
    EXPECT_EQ(platform::SnackbarHost::root()->currentMessage(), "Riley Park is in. Thank you for vouching.");
}

TEST_F(JoinJourneyTest, AlexMorganConfirmsTheSeededReportOnTheReferralQueue) {
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("alex.morgan@quorvane.test", kDemoPassword));
    AppRouter::authenticatedRouterConfig(*container)->push("/admin/referrals").ignore();
    const auto queue = [&] { return viewtest::mappedOf<StaffQueuePage>(window.get(), "staff-queue-page"); };
    ASSERT_TRUE(runAdvancing([&] { return queue() && queue()->shownState() == "list"; }))
        << "the administrator gate lets a platform administrator in";
    saveScreenshot("staff-queue-1440");
    EXPECT_TRUE(overTheBusHolds("Confirm imposter"));
    EXPECT_TRUE(overTheBusHolds("Not an imposter"));
    const auto button = [&](const char* name) { return viewtest::mappedOf<Gtk::Button>(window.get(), name); };
    ASSERT_NE(button("staff-staff-report-sam-okafor-confirm"), nullptr);
    button("staff-staff-report-sam-okafor-confirm")->clicked();
    ASSERT_TRUE(runAdvancing([&] { return button("staff-confirm-yes") != nullptr; })) << "confirming asks first";
    EXPECT_TRUE(overTheBusHolds("Confirm imposter?"));
    button("staff-confirm-yes")->clicked();
    ASSERT_TRUE(runAdvancing([&] {
        return queue() && !queue()->deciding("staff-report-sam-okafor") &&
               button("staff-staff-report-sam-okafor-confirm") == nullptr;
    })) << "the resolved report leaves the queue";
    window->resize(900, 900);
    ASSERT_TRUE(runAdvancing([&] { return window->get_allocated_width() == 900; }));
    saveScreenshot("staff-queue-900");
}

TEST_F(JoinJourneyTest, ALapsedRequestLinkIsRenewedOnceAndTheNewOneKept) {
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr; }));
    platform::FixedClock clock(platform::Clock::system().now());
    auto* page = Gtk::make_managed<JoinPage>(*container, std::nullopt, &clock);
    auto* host = new Gtk::Window();
    host->set_default_size(900, 800);
    host->add(*page);
    platform::ProviderScope::attach(*host, *container);
    host->show_all();
    EXPECT_EQ(page->shownView(), "form");
    page->firstNameField().set_text("Jo");
    page->lastNameField().set_text("Lee");
    page->emailField().set_text("jo.lee@clinic.test");
    page->stateField().set_text("NY");
    page->start();
    ASSERT_TRUE(runAdvancing([&] { return page->shownView() == "pending"; })) << page->error().value_or("");
    EXPECT_EQ(page->status()->vouchesNeeded, 2) << "no colleague's link: two vouches";
    const std::string first = page->started()->requestToken;

    clock.advance(std::chrono::hours(24 * 8));
    page->shareLink();
    ASSERT_TRUE(runAdvancing([&] { return !page->busy() && !copied->copies.empty(); }));
    const std::string renewed = page->started()->requestToken;
    EXPECT_NE(renewed, first) << "the lapsed link was renewed";
    EXPECT_EQ(copied->copies.back(), vouchRequestLink(Endpoints::appBaseUrl(), renewed));
    ASSERT_TRUE(page->started()->requestExpiresAt);
    EXPECT_GT(page->started()->requestExpiresAt->microsecondsSinceEpoch(),
              platform::Clock::system().now().microsecondsSinceEpoch())
        << "the renewed link's expiry is kept with it";
    delete host;
    viewtest::settle(loop);
}

TEST_F(JoinJourneyTest, ClosedInvitationsOfferTheApplicationWithTheLinksCode) {
    JoinPage* page = open("/join?r=danarey3s0");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(runAdvancing([&] { return page->shownView() == "closed"; }));
    EXPECT_TRUE(mapped("join-closed"));
    saveScreenshot("join-closed-1440");
    page->apply();
    ASSERT_TRUE(runAdvancing([&] { return signedOut().location() == "/apply?r=danarey3s0"; })) << signedOut().location();
}

}  // namespace
