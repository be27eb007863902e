// The invite page and the leaderboard on a scripted repository: the join
// link, the standing line, badges, the leaderboard name and its answers,
// and the board's rows and empty lines.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

#include "app/api/endpoints.h"
#include "app/providers/referral/referral_network_providers.h"
#include "app/providers/referral_invite/referral_invite_providers.h"
#include "app/views/referral_invite/invite_page.h"
#include "app/widgets/quorvane/m_card.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/referral_invite/scripted_referrals.h"
#include "tests/app/views/view_test_support.h"

namespace {

using namespace quorvane;
using namespace quorvane::referraltest;

bool showsText(Gtk::Widget& root, const std::string& text) {
    for (const auto& t : viewtest::labelTextsUnder(&root))
        if (t == text) return true;
    return false;
}

ReferralSummary summary() {
    ReferralSummary s;
    s.code = "dana rey";
    s.canVouch = true;
    s.openVouches = 1;
    s.openVouchCap = 5;
    s.activatedInvites = 3;
    s.sharedCases30d = 7;
    s.badges = {"founding", "first_invite"};
    return s;
}

TEST(ReferralWordsTest, BadgesAndTheStandingLine) {
    EXPECT_EQ(referralBadgeLabel("founding"), "Founding member");
    EXPECT_EQ(referralBadgeLabel("connector"), "Connector");
    EXPECT_EQ(referralBadgeLabel("ambassador"), "Ambassador");
    EXPECT_EQ(referralBadgeLabel("first_invite"), "first_invite") << "an unknown badge as it is";
    struct Case {
        bool canVouch;
        int pending;
        std::string reason;
        int days;
        std::string line;
    };
    const std::vector<Case> cases = {
        {true, 0, "", 0, "1 of 5 open vouches"},
        {true, 2, "", 0, "1 of 5 open vouches · 2 waiting on you"},
        {false, 2, "too_early", 3, "You can vouch in 3 days. New members wait so a vouch means something."},
    };
    for (const Case& c : cases) {
        ReferralSummary s = summary();
        s.canVouch = c.canVouch;
        s.pendingInvites = c.pending;
        s.vouchBlockedReason = c.reason;
        s.vouchBlockedDays = c.days;
        EXPECT_EQ(vouchStandingLine(s), c.line);
    }
}

class ReferralScreensTest : public ::testing::Test {
protected:
    void SetUp() override { viewtest::startGtk(); }
    void TearDown() override {
        delete window;
        window = nullptr;
        container.reset();
        loop.runUntilIdle();
    }
    template <class Page>
    Page* open(bool networkOn = true) {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(referralInviteRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<ReferralInviteRepository>(repo)));
        o.overrides.push_back(referralNetworkEnabledProvider.overrideWithValue(networkOn));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        window = new Gtk::Window();
        window->set_default_size(1000, 800);
        host = Gtk::make_managed<platform::SnackbarHost>();
        auto* overlays = Gtk::make_managed<platform::OverlayHost>();
        auto* page = Gtk::make_managed<Page>(*container);
        overlays->add(*page);
        host->add(*overlays);
        window->add(*host);
        window->show_all();
        viewtest::settle(loop, 3);
        return page;
    }

    platform::TestEventLoop loop;
    std::shared_ptr<ScriptedReferrals> repo = std::make_shared<ScriptedReferrals>();
    std::unique_ptr<platform::ProviderContainer> container;
    Gtk::Window* window = nullptr;
    platform::SnackbarHost* host = nullptr;
};

TEST_F(ReferralScreensTest, TheInvitePageShowsTheLinkActivityAndBadges) {
    repo->summary = summary();
    auto* page = open<InvitePage>();
    ASSERT_EQ(page->shownState(), "summary");
    EXPECT_TRUE(showsText(*page, summary().inviteLink(Endpoints::appBaseUrl())));
    EXPECT_TRUE(showsText(*page, "3 colleagues active"));
    EXPECT_TRUE(showsText(*page, "7 cases shared in 30 days"));
    EXPECT_TRUE(showsText(*page, "Founding member"));
    EXPECT_FALSE(viewtest::findAll(page, "badge-first_invite").empty()) << "an unknown badge keeps its chip";
    EXPECT_TRUE(showsText(*page, "1 of 5 open vouches"));
    EXPECT_EQ(page->nameField().get_text(), "") << "no name yet";
    EXPECT_TRUE(page->nameField().get_mapped());
    EXPECT_TRUE(viewtest::mappedOf<Gtk::Button>(window, "invite-save-name"));
    EXPECT_EQ(page->nameField().get_max_length(), 40);
}

TEST_F(ReferralScreensTest, NoBadgesNoChipsAndAFailedSummaryInWords) {
    ReferralSummary s = summary();
    s.badges.clear();
    repo->summary = s;
    auto* page = open<InvitePage>();
    EXPECT_TRUE(viewtest::findAll(page, "badge-founding").empty());
    TearDown();
    repo->summary.reset();
    page = open<InvitePage>();
    EXPECT_EQ(page->shownState(), "error");
    EXPECT_TRUE(showsText(*page, "Something went wrong. Please try again."));
}

TEST_F(ReferralScreensTest, SavingTheNameSaysWhatItMeansAndKeepsWhatWasTyped) {
    ReferralSummary s = summary();
    s.displayName = "Dana R.";
    repo->summary = s;
    auto* page = open<InvitePage>();
    EXPECT_EQ(page->nameField().get_text(), "Dana R.");
    struct Case {
        std::string typed, failure, message;
    };
    const std::vector<Case> cases = {
        {"Dana Rey", "", "Saved."},
        {"   ", "", "You are hidden from the leaderboard by name."},
        {"", "", "You are hidden from the leaderboard by name."},
        {"Dana", "invalid_argument:name", referralErrorText("invalid_argument:name")},
        // A lost connection is said, so the member knows the name may not be kept.
        {"Dana", "lost", "Something went wrong. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + "/" + c.failure);
        repo->nameFailure = c.failure;
        page->nameField().set_text(c.typed);
        const int before = repo->summaries;
        page->saveName();
        viewtest::settle(loop, 3);
        ASSERT_FALSE(repo->names.empty());
        EXPECT_EQ(repo->names.back(), c.typed);
        EXPECT_EQ(host->currentMessage(), c.message);
        host->clearSnackbars();
        EXPECT_EQ(page->nameField().get_text(), c.typed) << "a reload keeps what was typed";
        if (c.failure.empty()) EXPECT_GT(repo->summaries, before) << "the summary is read again";
    }
}

TEST_F(ReferralScreensTest, TheLeaderboardMarksTheMemberAndSaysWhenOffTheBoard) {
    LeaderboardData board;
    board.windowDays = 30;
    board.rows = {{1, "Grace Liu", 5, 9, false}, {2, "Dana Rey", 3, 7, true}};
    board.myRank = 2;
    repo->board = board;
    auto* page = open<LeaderboardPage>();
    ASSERT_EQ(page->shownState(), "board");
    EXPECT_TRUE(showsText(*page, "Last 30 days · Overall"));
    EXPECT_TRUE(showsText(*page, "5 active invites · 9 cases shared"));
    auto* me = dynamic_cast<MCard*>(viewtest::findAll(page, "lb-2").front());
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->params().tone, MCardTone::selected);
    EXPECT_EQ(dynamic_cast<MCard*>(viewtest::findAll(page, "lb-1").front())->params().tone, MCardTone::surface);
    EXPECT_FALSE(showsText(*page, "You are not on the board yet."));

    struct Case {
        bool rows;
        int myRank;
        bool offBoard, noActivity;
    };
    for (Case c : {Case{true, 0, true, false}, Case{false, 0, false, true}, Case{false, 4, false, true}}) {
        TearDown();
        board.rows = c.rows ? std::vector<LeaderboardRow>{{1, "Grace Liu", 5, 9, false}} : std::vector<LeaderboardRow>{};
        board.myRank = c.myRank;
        repo->board = board;
        page = open<LeaderboardPage>();
        EXPECT_EQ(showsText(*page, "You are not on the board yet."), c.offBoard);
        EXPECT_EQ(showsText(*page, "No activity yet. Share your link to get on the board."), c.noActivity);
    }
    TearDown();
    repo->board.reset();
    page = open<LeaderboardPage>();
    EXPECT_EQ(page->shownState(), "error");
    EXPECT_TRUE(showsText(*page, referralErrorText("failed_precondition:flag_off")));
}

TEST_F(ReferralScreensTest, TheSettingsEntryShowsOnlyWhileTheNetworkIsOn) {
    auto* on = open<InviteColleaguesSettingsSection>(true);
    EXPECT_FALSE(viewtest::findAll(on, "settings-invite-colleagues").empty());
    EXPECT_TRUE(on->get_visible());
    TearDown();
    auto* off = open<InviteColleaguesSettingsSection>(false);
    EXPECT_TRUE(viewtest::findAll(off, "settings-invite-colleagues").empty());
    EXPECT_FALSE(off->get_visible()) << "takes no space";
}

}  // namespace
