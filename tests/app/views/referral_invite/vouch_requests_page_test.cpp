// The vouch requests page and its sheet on a scripted repository: the
// card's line, the list's states, a request link's sheet, the
// acknowledgement that gates "Vouch", the answers in the snack bar, and
// refusals and lost connections shown in words.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/providers/referral_invite/referral_invite_providers.h"
#include "app/views/referral_invite/join_page.h"
#include "app/views/referral_invite/vouch_requests_page.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/referral_invite/scripted_referrals.h"
#include "tests/app/views/view_test_support.h"

namespace {

using namespace quorvane;
using namespace quorvane::referraltest;

template <class W>
W* named(Gtk::Widget& root, const std::string& name) {
    auto all = viewtest::findAll(&root, name);
    return all.empty() ? nullptr : dynamic_cast<W*>(all.front());
}

bool shows(Gtk::Widget& root, const std::string& text) {
    for (const auto& t : viewtest::labelTextsUnder(&root))
        if (t == text) return true;
    return false;
}

class VouchRequestsTest : public ::testing::Test {
protected:
    void SetUp() override { viewtest::startGtk(); }
    void TearDown() override {
        delete window;
        container.reset();
        loop.runUntilIdle();
    }
    VouchRequestsPage* open(std::optional<std::string> token) {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(referralInviteRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<ReferralInviteRepository>(repo)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        window = new Gtk::Window();
        window->set_default_size(1000, 800);
        host = Gtk::make_managed<platform::SnackbarHost>();
        auto* overlays = Gtk::make_managed<platform::OverlayHost>();
        auto* page = Gtk::make_managed<VouchRequestsPage>(*container, std::move(token));
        overlays->add(*page);
        host->add(*overlays);
        window->add(*host);
        window->show_all();
        settle();
        return page;
    }
    void settle() { viewtest::settle(loop, 3); }
    VouchSheet* sheet() { return named<VouchSheet>(*window, "vouch-sheet"); }

    platform::TestEventLoop loop;
    std::shared_ptr<ScriptedReferrals> repo = std::make_shared<ScriptedReferrals>();
    std::unique_ptr<platform::ProviderContainer> container;
    Gtk::Window* window = nullptr;
    platform::SnackbarHost* host = nullptr;
};

TEST(VouchRequestLineTest, RoleVouchesAndWhetherTheMemberBroughtThem) {
    struct Case {
        std::string role;
        int vouches;
        bool inviter;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"dentist", 1, true, roleLabel("dentist") + " · 1 of 2 vouches · you invited them"},
        {"student", 0, false, roleLabel("student") + " · 0 of 2 vouches"},
        {"astronaut", 2, false, "astronaut · 2 of 2 vouches"},
    };
    for (const Case& c : cases) {
        VouchRequestItem i;
        i.claimedRole = c.role;
        i.vouches = c.vouches;
        i.iAmInviter = c.inviter;
        EXPECT_EQ(vouchRequestLine(i), c.line);
    }
}

TEST_F(VouchRequestsTest, TheListShowsEachPersonAndOnlyTheUnvouchedOpenTheSheet) {
    auto lone = item("a1", "", "Park");
    lone.vouches = 1;
    lone.iAmInviter = true;
    auto done = item("a2", "Sam", "Lee");
    done.iVouched = true;
    repo->items = {lone, done};
    VouchRequestsPage* page = open(std::nullopt);
    ASSERT_EQ(page->shownState(), "list");
    EXPECT_TRUE(shows(*page, "Park")) << "an empty first name leaves no blank";
    EXPECT_TRUE(shows(*page, roleLabel("dentist") + " · 1 of 2 vouches · you invited them"));
    EXPECT_EQ(sheet(), nullptr) << "no link: no sheet";
    auto* vouched = named<MTappable>(*page, "vouch-a2");
    ASSERT_NE(vouched, nullptr);
    vouched->activate();
    settle();
    EXPECT_EQ(sheet(), nullptr) << "already vouched: tapping does nothing";
    named<MTappable>(*page, "vouch-a1")->activate();
    settle();
    EXPECT_NE(sheet(), nullptr);
}

TEST_F(VouchRequestsTest, EmptyAndFailedLists) {
    VouchRequestsPage* page = open(std::string());
    EXPECT_EQ(page->shownState(), "empty");
    EXPECT_TRUE(shows(*page, "Nobody is waiting for you right now. People you invite and anyone who sends you a "
                             "request link show up here."));
    EXPECT_EQ(sheet(), nullptr) << "an empty token opens nothing";
    TearDown();
    window = nullptr;
    repo->listFails = true;
    page = open(std::nullopt);
    EXPECT_EQ(page->shownState(), "error");
    EXPECT_TRUE(shows(*page, "Something went wrong. Please try again."));
}

TEST_F(VouchRequestsTest, ARequestLinkShowsItsSheetAndVouchWaitsForTheAcknowledgement) {
    repo->opened = item("a9", "Riley", "Park");
    repo->items = {repo->opened};
    VouchRequestsPage* page = open(std::string("tok"));
    ASSERT_NE(sheet(), nullptr);
    EXPECT_FALSE(page->linkError());
    VouchSheet& s = *sheet();
    EXPECT_FALSE(s.confirmButton().get_sensitive()) << "not until the box is ticked";
    EXPECT_EQ(s.reasonField().get_max_length(), 140);
    s.acknowledgement().set_active(true);
    EXPECT_TRUE(s.confirmButton().get_sensitive());
    s.acknowledgement().set_active(false);
    EXPECT_FALSE(s.confirmButton().get_sensitive()) << "cleared again";
    s.acknowledgement().set_active(true);
    s.reasonField().set_text("classmate");
    repo->vouchState = JoinState::admitted;
    const int listsBefore = repo->lists;
    s.confirmButton().clicked();
    settle();
    ASSERT_EQ(repo->vouches.size(), 1u);
    EXPECT_TRUE(repo->vouches[0].acknowledged);
    EXPECT_EQ(repo->vouches[0].applicationId, "a9");
    EXPECT_EQ(repo->vouches[0].reason, "classmate");
    EXPECT_EQ(sheet(), nullptr) << "closed after the vouch";
    EXPECT_EQ(host->currentMessage(), "Riley Park is in. Thank you for vouching.");
    EXPECT_GT(repo->lists, listsBefore) << "the list is read again";
    EXPECT_NE(named<MTappable>(*page, "vouch-a9"), nullptr);
    EXPECT_FALSE(named<MTappable>(*page, "vouch-a9")->tappable()) << "now shown as vouched";
}

TEST_F(VouchRequestsTest, AVouchThatStaysPendingIsRecordedAndOneRunsAtATime) {
    repo->items = {item("a1", "Ana", "Diaz")};
    VouchRequestsPage* page = open(std::nullopt);
    page->openItem(repo->items[0]);
    settle();
    ASSERT_NE(sheet(), nullptr);
    sheet()->acknowledgement().set_active(true);
    repo->hold = true;
    sheet()->confirm();
    settle();
    EXPECT_TRUE(sheet()->busy());
    EXPECT_FALSE(sheet()->confirmButton().get_sensitive()) << "one vouch at a time";
    sheet()->confirm();
    EXPECT_EQ(repo->vouches.size(), 1u);
    repo->held->setValue(JoinState::pending);
    settle();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(host->currentMessage(), "Vouch recorded.");
}

TEST_F(VouchRequestsTest, AFailedVouchKeepsTheSheetTheReasonAndSaysWhy) {
    struct Case {
        std::string failure, text;
    };
    const std::vector<Case> cases = {
        {"failed_precondition:vouch_cap", "You have five open vouches. Wait for one to finish."},
        {"invalid_argument:reason", "Add one line saying why (up to 140 characters)."},
        {"already_exists", "You already did that."},
        // A lost connection must not look like nothing happened.
        {"lost", "Something went wrong. Please try again."},
    };
    repo->items = {item("a1", "Ana", "Diaz")};
    VouchRequestsPage* page = open(std::nullopt);
    page->openItem(repo->items[0]);
    settle();
    ASSERT_NE(sheet(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        repo->vouchFailure = c.failure;
        sheet()->acknowledgement().set_active(true);
        sheet()->reasonField().set_text("worked together");
        sheet()->confirm();
        settle();
        ASSERT_NE(sheet(), nullptr) << "the sheet stays open";
        EXPECT_EQ(sheet()->error(), c.text);
        EXPECT_TRUE(shows(*sheet(), c.text));
        EXPECT_EQ(sheet()->reasonField().get_text(), "worked together");
        EXPECT_TRUE(sheet()->confirmButton().get_sensitive()) << "ready to try again";
    }
}

TEST_F(VouchRequestsTest, ALinkThatFailsSaysSoAboveTheListThatStillLoads) {
    struct Case {
        std::string failure, text;
    };
    const std::vector<Case> cases = {
        {"not_found", "This link is no longer valid."},
        {"lost", "Something went wrong. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        repo->openFailure = c.failure;
        repo->items = {item("a1", "Ana", "Diaz")};
        VouchRequestsPage* page = open(std::string("gone"));
        EXPECT_EQ(page->linkError(), c.text);
        EXPECT_TRUE(shows(*page, c.text));
        EXPECT_EQ(page->shownState(), "list");
        EXPECT_EQ(sheet(), nullptr);
        TearDown();
        window = nullptr;
    }
}

TEST_F(VouchRequestsTest, EveryJoinStepThatLosesItsConnectionSaysSo) {
    open(std::nullopt);
    auto* join = Gtk::make_managed<JoinPage>(*container, std::string("code"));
    auto* second = new Gtk::Window();
    second->add(*join);
    second->show_all();
    settle();
    const std::string said = "Something went wrong. Please try again.";
    repo->joinLost = true;
    join->start();
    settle();
    EXPECT_EQ(join->error(), said) << "starting";
    EXPECT_FALSE(join->busy());
    repo->joinLost = false;
    join->start();
    settle();
    ASSERT_EQ(join->shownView(), "pending");
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Step> steps = {
        {"share with a lapsed link", [&] { join->shareLink(); }},
        {"confirm the school code", [&] { join->confirmCode(); }},
        {"check the status", [&] {
             repo->joinLost = true;
             join->refresh();
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        settle();
        EXPECT_EQ(join->error(), said);
        EXPECT_TRUE(shows(*join, said));
        EXPECT_FALSE(join->busy());
        EXPECT_EQ(join->shownView(), "pending");
    }
    delete second;
}

}  // namespace
