// The staff's queue and the profile report dialog on a scripted
// repository: kinds and their decisions, the one question before
// confirming an imposter, one decision at a time, and refusals and lost
// connections in words.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/providers/referral_invite/referral_invite_providers.h"
#include "app/views/referral_invite/staff_queue_page.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/counted_text.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/referral_invite/scripted_referrals.h"
#include "tests/app/views/view_test_support.h"

namespace {

using namespace quorvane;
using namespace quorvane::referraltest;

StaffQueueItem queued(const std::string& id, const std::string& kind) {
    StaffQueueItem i;
    i.id = id;
    i.kind = kind;
    return i;
}

TEST(StaffKindsTest, LabelsAndDecisions) {
    struct Case {
        std::string kind, label;
        std::vector<std::pair<StaffAction, std::string>> actions;
    };
    const std::vector<Case> cases = {
        {"report", "Report", {{StaffAction::confirm, "Confirm imposter"}, {StaffAction::reject, "Not an imposter"}}},
        {"appeal", "Appeal", {{StaffAction::done, "Lift block"}, {StaffAction::reject, "Deny"}}},
        {"grandfather_review", "Grandfather review", {{StaffAction::done, "Eligible"}, {StaffAction::reject, "Not eligible"}}},
        {"rep_contact", "Rep contact form", {{StaffAction::done, "Mark done"}}},
        {"audit_sample", "30-day audit sample", {{StaffAction::done, "Mark done"}}},
        {"mystery", "mystery", {{StaffAction::done, "Mark done"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(staffKindLabel(c.kind), c.label);
        EXPECT_EQ(staffActionsFor(c.kind), c.actions) << c.kind;
    }
}

class StaffScreensTest : public ::testing::Test {
protected:
    void SetUp() override { viewtest::startGtk(); }
    void TearDown() override {
        delete window;
        window = nullptr;
        container.reset();
        loop.runUntilIdle();
    }
    void make(Gtk::Widget* (*build)(platform::ProviderContainer&)) {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(referralInviteRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<ReferralInviteRepository>(repo)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        window = new Gtk::Window();
        window->set_default_size(1000, 800);
        host = Gtk::make_managed<platform::SnackbarHost>();
        auto* overlays = Gtk::make_managed<platform::OverlayHost>();
        content = build(*container);
        overlays->add(*content);
        host->add(*overlays);
        window->add(*host);
        window->show_all();
        settle();
    }
    StaffQueuePage* queuePage() {
        make([](platform::ProviderContainer& c) -> Gtk::Widget* { return Gtk::make_managed<StaffQueuePage>(c); });
        return dynamic_cast<StaffQueuePage*>(content);
    }
    void settle() { viewtest::settle(loop, 3); }
    Gtk::Button* button(const std::string& name) { return viewtest::mappedOf<Gtk::Button>(window, name); }

    platform::TestEventLoop loop;
    std::shared_ptr<ScriptedReferrals> repo = std::make_shared<ScriptedReferrals>();
    std::unique_ptr<platform::ProviderContainer> container;
    Gtk::Window* window = nullptr;
    platform::SnackbarHost* host = nullptr;
    Gtk::Widget* content = nullptr;
};

TEST_F(StaffScreensTest, OnlyConfirmingAnImposterAsksAndCancellingSendsNothing) {
    auto report = queued("r1", "report");
    report.subjectUserId = "sam";
    report.reporterId = "grace";
    report.detail = "Photo is of someone else";
    repo->queue = {report, queued("x1", "mystery")};
    StaffQueuePage* page = queuePage();
    ASSERT_EQ(page->shownState(), "list");
    EXPECT_TRUE(viewtest::labelTextsUnder(page).size() > 0);
    const auto texts = viewtest::labelTextsUnder(page);
    for (const char* line : {"Report", "Photo is of someone else", "Member: sam", "Reported by: grace", "mystery"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end()) << line;

    button("staff-r1-confirm")->clicked();
    settle();
    EXPECT_TRUE(repo->decisions.empty()) << "asked first";
    ASSERT_NE(button("staff-confirm-no"), nullptr);
    button("staff-confirm-no")->clicked();
    settle();
    EXPECT_TRUE(repo->decisions.empty()) << "cancelled: nothing sent";
    button("staff-r1-confirm")->clicked();
    settle();
    ASSERT_NE(button("staff-confirm-yes"), nullptr);
    button("staff-confirm-yes")->clicked();
    settle();
    ASSERT_EQ(repo->decisions.size(), 1u);
    EXPECT_EQ(repo->decisions[0], std::make_pair(std::string("r1"), StaffAction::confirm));
    EXPECT_EQ(button("staff-r1-confirm"), nullptr) << "the resolved item leaves the list";

    button("staff-x1-done")->clicked();
    settle();
    ASSERT_EQ(repo->decisions.size(), 2u) << "the other decisions go at once";
    EXPECT_EQ(repo->decisions[1].second, StaffAction::done);
    EXPECT_EQ(page->shownState(), "empty");
}

TEST_F(StaffScreensTest, ADecisionRunsOnceAndAFailureIsSaid) {
    repo->queue = {queued("a1", "appeal")};
    StaffQueuePage* page = queuePage();
    repo->heldDecision = true;
    button("staff-a1-reject")->clicked();
    settle();
    EXPECT_TRUE(page->deciding("a1"));
    EXPECT_FALSE(button("staff-a1-reject")->get_sensitive()) << "insensitive while the decision runs";
    EXPECT_FALSE(button("staff-a1-done")->get_sensitive());
    page->act(repo->queue[0], StaffAction::done);
    EXPECT_EQ(repo->decisions.size(), 1u);
    repo->decisionHeld->setException(std::make_exception_ptr(std::runtime_error("connection reset")));
    settle();
    EXPECT_EQ(host->currentMessage(), "Something went wrong. Please try again.") << "a lost decision is said";
    EXPECT_TRUE(button("staff-a1-reject")->get_sensitive());
    host->clearSnackbars();
    repo->heldDecision = false;
    repo->decisionFailure = "permission_denied";
    button("staff-a1-done")->clicked();
    settle();
    EXPECT_EQ(host->currentMessage(), referralErrorText("permission_denied"));
    EXPECT_NE(button("staff-a1-done"), nullptr) << "a refused decision leaves the item";
}

TEST_F(StaffScreensTest, TheReportDialogSendsOnlyWhenAskedAndStopsAt280) {
    make([](platform::ProviderContainer&) -> Gtk::Widget* { return Gtk::make_managed<Gtk::Box>(); });
    const auto open = [&] {
        showReportProfileDialog(*content, *container, "sam").ignore();
        settle();
    };
    open();
    auto* field = viewtest::mappedOf<platform::CountedTextView>(window, "report-reason");
    ASSERT_NE(field, nullptr);
    field->view().get_buffer()->insert_at_cursor(std::string(300, 'x'));
    EXPECT_EQ(field->text().size(), 280u) << "the field stops at 280";
    button("report-cancel")->clicked();
    settle();
    EXPECT_TRUE(repo->reports.empty()) << "cancelled, though a reason was typed";

    struct Case {
        std::string failure, message;
    };
    const std::vector<Case> cases = {
        {"", "Thanks. Staff will take a look."},
        {"failed_precondition:reporting_disabled", "Reporting is turned off for your account."},
        {"lost", "Something went wrong. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        repo->reportFailure = c.failure;
        open();
        viewtest::mappedOf<platform::CountedTextView>(window, "report-reason")
            ->view()
            .get_buffer()
            ->insert_at_cursor("not the same person");
        button("report-send")->clicked();
        settle();
        ASSERT_FALSE(repo->reports.empty());
        EXPECT_EQ(repo->reports.back(), std::make_pair(std::string("sam"), std::string("not the same person")));
        EXPECT_EQ(host->currentMessage(), c.message);
        host->clearSnackbars();
        EXPECT_EQ(viewtest::mappedOf<platform::CountedTextView>(window, "report-reason"), nullptr)
            << "the dialog does not reopen";
    }
}

}  // namespace
