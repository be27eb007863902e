// A job listing's page in a real window against the local backend: interest
// with its confirmation and withdrawal, the poster's close and renew and the
// interested members, the menu for each kind of viewer, a report and the
// staff removal, and the failure views. Also the page's texts and rules as
// tables.
#include <gtest/gtest.h>
#include <gtkmm/button.h>


#include "app/api/vexo_instance.h"
#include "app/repositories/report/report_repository.h"
#include "app/views/jobs/jobs_paths.h"
#include "app/views/jobs/providers/jobs_providers.h"
#include "app/views/jobs/views/job_detail_page.h"
#include "app/views/jobs/views/my_jobs_page.h"
#include "app/views/jobs/widgets/jobs_message.h"
#include "app/views/reports/report_content_sheet.h"
#include "app/widgets/shared/page_bar.h"
#include "devserver/areas/jobs/job_board.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/time/date_time.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/views/jobs/jobs_view_waits.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

// ---- tables ---------------------------------------------------------------

TEST(JobDetailTexts, TheDatesLineSaysOpenUntilOrExpired) {
    JobListing l = JobListing::fromJson(Json{{"id", "j1"}});
    l.createdAt = platform::DateTime::local(2026, 3, 2, 9);
    l.expiresAt = platform::DateTime::local(2026, 4, 1, 9);
    EXPECT_EQ(JobDetailPage::_datesLine(l), "Posted Mar 2, 2026. Open until Apr 1, 2026.");
    l.isExpired = true;
    EXPECT_EQ(JobDetailPage::_datesLine(l), "Posted Mar 2, 2026. Expired Apr 1, 2026.");
}

TEST(JobDetailTexts, HeadingsAndApplicantSubtitles) {
    EXPECT_EQ(JobDetailPage::_interestedHeading(1), "1 person interested");
    EXPECT_EQ(JobDetailPage::_interestedHeading(2), "2 people interested");
    EXPECT_EQ(JobDetailPage::_interestedHeading(0), "0 people interested");
    const std::pair<Json, const char*> rows[] = {
        {Json{{"userId", "u"}}, ""},
        {Json{{"userId", "u"}, {"jobPosition", "endodontist"}, {"credential", "DDS"}, {"isLicensedDentist", true},
              {"city", "Austin"}, {"state", "TX"}},
         "Endodontist, DDS \u00b7 Licensed dentist \u00b7 Austin, TX"},
        {Json{{"userId", "u"}, {"city", "Austin"}}, ""},
        {Json{{"userId", "u"}, {"isLicensedDentist", true}, {"state", "TX"}}, "Licensed dentist"},
        {Json{{"userId", "u"}, {"jobPosition", "astronaut"}, {"credential", "DMD"}}, "DMD"},
    };
    for (const auto& [json, expected] : rows)
        EXPECT_EQ(JobDetailPage::_applicantSubtitle(JobApplicant::fromJson(json)), expected) << json.dump();
}

TEST(JobDetailRules, TheWebsiteButtonOpensOnlyAWebAddressWithAHost) {
    const std::pair<std::optional<std::string>, bool> rows[] = {
        {std::string("https://harbor.example/careers"), true},
        {std::string("http://harbor.example/jobs?id=4"), true},
        {std::string("HTTPS://Harbor.Example"), true},
        {std::nullopt, false},
        {std::string(""), false},
        {std::string("https://"), false},
        {std::string("harbor.example/careers"), false},
        {std::string("file:///etc/passwd"), false},
        {std::string("smb://share/jobs"), false},
        {std::string("vorn-app://open"), false},
        {std::string("javascript:alert(1)"), false},
        {std::string("https://user:secret@harbor.example/"), false},
        {std::string("https://user@harbor.example/"), false},
        {std::string("https://harbor example/"), false},
    };
    for (const auto& [link, opens] : rows)
        EXPECT_EQ(JobDetailPage::_applyLink(link).has_value(), opens) << link.value_or("(none)");
}

TEST(JobDetailRules, ApplicantPhotosLoadOnlyFromSignedStorage) {
    EXPECT_FALSE(JobDetailPage::_applicantPhotoAllowed("http://tracker.example/pixel.png"));
    EXPECT_FALSE(JobDetailPage::_applicantPhotoAllowed("https://tracker.example/pixel.png"));
    EXPECT_FALSE(JobDetailPage::_applicantPhotoAllowed("httpfoo"));
    EXPECT_FALSE(JobDetailPage::_applicantPhotoAllowed("file:///home/me/face.png"));
    EXPECT_FALSE(JobDetailPage::_applicantPhotoAllowed(""));
}

TEST(JobDetailRules, TheMenuOffersReportToOthersAndRemovalToModerators) {
    struct Row {
        bool owner, moderates;
        const char* status;
        std::vector<std::string> entries;
    };
    const Row rows[] = {
        {false, false, "open", {"report"}},
        {true, false, "open", {}},
        {true, true, "open", {"remove"}},
        {false, true, "open", {"report", "remove"}},
        {false, true, "removed", {"report"}},
        {true, true, "closed", {"remove"}},
    };
    for (const Row& r : rows) {
        JobListing l = JobListing::fromJson(Json{{"id", "j1"}, {"status", r.status}});
        l.viewerIsOwner = r.owner;
        l.viewerCanModerate = r.moderates;
        EXPECT_EQ(JobDetailPage::_OverflowMenu::entries(l), r.entries) << r.owner << r.moderates << r.status;
    }
}

// ---- against the local backend ---------------------------------------------

Gtk::Button* buttonLabeled(Gtk::Widget* w, const std::string& label) {
    if (!w || !w->get_visible()) return nullptr;
    if (auto* b = dynamic_cast<Gtk::Button*>(w); b && b->get_label() == label) return b;
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children())
            if (Gtk::Button* found = buttonLabeled(child, label)) return found;
    return nullptr;
}

class JobDetailPageTest : public ::testing::Test {
protected:
    void SetUp() override { uitest::ensureGtk(); }
    void TearDown() override {
        router.reset();
        window.reset();
        container.reset();
        viewtest::settle(loop, 2);
    }

    void start(const std::string& job, const std::string& email = "demo@quorvane.test",
               std::map<std::string, std::string> settings = {}, const std::string& id = "") {
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        for (auto& [k, v] : settings) options.settings[k] = v;
        backend.start(loop, std::move(options), email);
        ASSERT_TRUE(backend.session.bearer && !backend.session.bearer->empty());
        platform::ProviderContainer::Options o;
        o.overrides.push_back(
            jobsApiProvider.overrideWithValue(std::make_shared<JobsApi>(backend.api, nullptr, ChannelJobBoardGrpc{})));
        o.overrides.push_back(reportRepositoryProvider.overrideWithValue(std::make_shared<ReportRepositoryImpl>(backend.api)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        platform::RouterConfig config;
        config.initialLocation =
            job == "mine" ? JobsPaths::mine() : JobsPaths::detail(id.empty() ? devserver::demoJobId(job) : id);
        auto label = [](const char* what) {
            return [what](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                auto* l = Gtk::make_managed<Gtk::Label>(std::string(what) + " " + s.uri.toString());
                l->set_name("routed");
                return l;
            };
        };
        config.routes = {
            {.path = "/jobs",
             .name = "jobs",
             .builder = label("board"),
             .routes = {{.path = "mine",
                         .name = "jobs-mine",
                         .builder = [this](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                             mine = Gtk::make_managed<MyJobsPage>(*container);
                             return mine;
                         }},
                        {.path = "new", .name = "jobs-new", .builder = label("new")},
                        {.path = ":jobId",
                         .name = "job-detail",
                         .builder = [this](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                             page = Gtk::make_managed<JobDetailPage>(*container, *s.pathParameter("jobId"),
                                                                     [this](const std::string& url) { opened.push_back(url); });
                             return page;
                         },
                         .routes = {{.path = "edit", .name = "job-edit", .builder = label("edit")}}}}},
            {.path = "/public-profile/:uid", .name = "public-profile", .builder = label("profile")},
        };
        router = platform::Router::create(std::move(config));
        router->attachContainer(container.get());
        auto hosted = viewtest::hostedWindow(*container, *platform::createNavigator(router), 1440, 900);
        window = std::move(hosted.window);
        snacks = hosted.snacks;
        viewtest::settle(loop);
    }
    template <class P>
    bool waitFor(P done) {
        return viewtest::jobsWaitFor(loop, std::move(done));
    }
    bool listed() { return page && page->shownState() == "listing"; }
    Gtk::Button* named(const std::string& key) {
        auto found = viewtest::findAll(window.get(), key);
        return found.empty() ? nullptr : dynamic_cast<Gtk::Button*>(found.front());
    }
    bool shows(const std::string& text) { return viewtest::showsText(window.get(), text); }
    bool enabled(Gtk::Button* b) { return b && b->get_sensitive(); }
    std::string snack() { return snacks ? snacks->currentMessage() : ""; }
    bool press(const std::string& label) {
        Gtk::Button* b = buttonLabeled(window.get(), label);
        if (!b) return false;
        b->clicked();
        viewtest::settle(loop);
        return true;
    }
    std::string routedText() {
        auto found = viewtest::findAll(window.get(), "routed");
        return found.empty() ? "" : dynamic_cast<Gtk::Label*>(found.back())->get_text();
    }
    std::optional<JobListing> held() {
        const auto v = platform::read(*container, jobDetailProvider(page->jobId()));
        return v.valueOrNull() ? std::optional<JobListing>(*v.valueOrNull()) : std::nullopt;
    }

    platform::TestEventLoop loop;
    testing_repositories::SignedInDevserver backend;
    std::unique_ptr<platform::ProviderContainer> container;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snacks = nullptr;
    JobDetailPage* page = nullptr;
    MyJobsPage* mine = nullptr;
    std::vector<std::string> opened;
};

TEST_F(JobDetailPageTest, InterestIsConfirmedSentAndWithdrawn) {
    ASSERT_NO_FATAL_FAILURE(start("harbor-hygienist"));
    ASSERT_TRUE(waitFor([&] { return listed(); }));
    EXPECT_EQ(page->bar()->title().get_text(), "Job");
    EXPECT_TRUE(shows("About the role"));
    EXPECT_TRUE(shows("Harbor Family Dental"));
    viewtest::screenshotIfAsked(*window, "job_detail_1440");
    ASSERT_TRUE(enabled(named("job-interested")));
    named("job-interested")->clicked();
    ASSERT_TRUE(waitFor([&] { return shows("Share your profile?"); }));
    EXPECT_TRUE(shows("Harbor Family Dental will get a notification that you're interested, with a link to your "
                      "Quorvane profile, credentials and positions."));
    // Cancel sends nothing.
    ASSERT_TRUE(press("Cancel"));
    ASSERT_TRUE(waitFor([&] { return !shows("Share your profile?"); }));
    EXPECT_FALSE(held()->viewerInterested);
    named("job-interested")->clicked();
    ASSERT_TRUE(waitFor([&] { return shows("Share your profile?"); }));
    ASSERT_TRUE(press("Send"));
    ASSERT_TRUE(waitFor([&] { return snack() == "Sent. They can now see your profile."; })) << snack();
    ASSERT_TRUE(waitFor([&] { return named("job-interest-sent") != nullptr; }));
    EXPECT_TRUE(shows("Interest sent"));
    EXPECT_FALSE(enabled(named("job-interest-sent")));
    ASSERT_TRUE(enabled(named("job-withdraw")));
    named("job-withdraw")->clicked();
    ASSERT_TRUE(waitFor([&] { return snack() == "Interest withdrawn." || named("job-interested") != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return named("job-interested") != nullptr; }));
    EXPECT_FALSE(held()->viewerInterested);
}

TEST_F(JobDetailPageTest, AClosedListingTakesNoInterest) {
    ASSERT_NO_FATAL_FAILURE(start("harbor-front-desk"));
    ASSERT_TRUE(waitFor([&] { return listed(); }));
    EXPECT_TRUE(shows("This listing is not taking interest right now."));
    EXPECT_EQ(named("job-interested"), nullptr);
}

TEST_F(JobDetailPageTest, AnExpiredExternalListingShowsNoWebsiteButton) {
    ASSERT_NO_FATAL_FAILURE(start("bright-aurora-temp"));
    ASSERT_TRUE(waitFor([&] { return listed(); }));
    EXPECT_TRUE(shows("This listing is not taking interest right now."));
    EXPECT_EQ(named("job-apply-external"), nullptr);
    EXPECT_NE(viewtest::labelTextsUnder(page).back().find("Expired"), std::string::npos);
}

TEST_F(JobDetailPageTest, TheWebsiteButtonHandsTheLinkToTheDesktop) {
    ASSERT_NO_FATAL_FAILURE(start("chen-endo-locum"));
    ASSERT_TRUE(waitFor([&] { return listed(); }));
    Gtk::Button* apply = named("job-apply-external");
    ASSERT_TRUE(enabled(apply));
    ASSERT_TRUE(held()->applyUrl);
    apply->clicked();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), *held()->applyUrl);
}

TEST_F(JobDetailPageTest, ThePosterClosesAndRenewsAndSeesWhoIsInterested) {
    ASSERT_NO_FATAL_FAILURE(start("reyes-associate"));
    ASSERT_TRUE(waitFor([&] { return listed(); }));
    auto* panel = dynamic_cast<JobDetailPage::_OwnerPanel*>(viewtest::findAll(window.get(), "job-owner-panel").front());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->statusText(), "Your listing: Open");
    ASSERT_TRUE(waitFor([&] { return panel->interested()->shownState() == "list"; }));
    EXPECT_TRUE(shows("2 people interested"));
    const auto rows = panel->interested()->rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(shows("Sam Okafor") || shows("Priya Natarajan"));
    viewtest::screenshotIfAsked(*window, "job_detail_owner_1440");
    ASSERT_NE(named("job-edit"), nullptr);
    EXPECT_TRUE(shows("Extend 30 days"));
    named("job-close")->clicked();
    ASSERT_TRUE(waitFor([&] { return snack() == "Listing closed."; })) << snack();
    ASSERT_TRUE(waitFor([&] { return shows("Your listing: Closed"); }));
    EXPECT_EQ(named("job-close"), nullptr);
    ASSERT_NE(named("job-renew"), nullptr);
    EXPECT_TRUE(shows("Renew"));
    named("job-renew")->clicked();
    ASSERT_TRUE(waitFor([&] { return snack() == "Listing open for another 30 days."; })) << snack();
    ASSERT_TRUE(waitFor([&] { return shows("Your listing: Open"); }));
    // An applicant's row leads to the member's profile; Edit to the editor.
    auto* first = dynamic_cast<JobDetailPage::_OwnerPanel*>(viewtest::findAll(window.get(), "job-owner-panel").front());
    ASSERT_TRUE(waitFor([&] { return first->interested()->rows().size() == 2; }));
    first->interested()->rows().front()->clicked();
    ASSERT_TRUE(waitFor([&] { return routedText().rfind("profile /public-profile/", 0) == 0; })) << routedText();
    router->pop();
    ASSERT_TRUE(waitFor([&] { return routedText().empty() && named("job-edit"); }));
    named("job-edit")->clicked();
    ASSERT_TRUE(waitFor([&] { return routedText() == "edit " + JobsPaths::edit(devserver::demoJobId("reyes-associate")); }))
        << routedText();
}

TEST_F(JobDetailPageTest, AnExternalListingsPosterIsToldNobodyAppliesHere) {
    ASSERT_NO_FATAL_FAILURE(start("chen-endo-locum", "marcus.chen@quorvane.test"));
    ASSERT_TRUE(waitFor([&] { return listed(); }));
    EXPECT_TRUE(shows("Applicants use your website link, so nobody applies in Quorvane."));
    // A poster without a space and without staff rights has no menu.
    EXPECT_EQ(page->overflowButton(), nullptr);
}

TEST_F(JobDetailPageTest, AMemberReportsTheListing) {
    ASSERT_NO_FATAL_FAILURE(start("harbor-hygienist"));
    ASSERT_TRUE(waitFor([&] { return listed() && page->overflowButton(); }));
    EXPECT_EQ(page->overflowButton()->get_tooltip_text(), "Listing options");
    page->overflowButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return named("job-menu-report") != nullptr; }));
    EXPECT_EQ(named("job-menu-remove"), nullptr);
    named("job-menu-report")->clicked();
    ASSERT_TRUE(waitFor([&] { return !viewtest::findAll(window.get(), "report-content-sheet").empty(); }));
    auto* sheet = dynamic_cast<ReportContentSheet*>(viewtest::findAll(window.get(), "report-content-sheet").front());
    sheet->choose(ReportReason::spam);
    sheet->submit();
    ASSERT_TRUE(waitFor([&] { return snack() == ReportContentSheet::kSubmitted; })) << snack();
}

TEST_F(JobDetailPageTest, StaffRemoveTheListingAfterConfirming) {
    ASSERT_NO_FATAL_FAILURE(start("harbor-hygienist", "alex.morgan@quorvane.test"));
    ASSERT_TRUE(waitFor([&] { return listed() && page->overflowButton(); }));
    page->overflowButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return named("job-menu-remove") != nullptr; }));
    EXPECT_NE(named("job-menu-report"), nullptr);
    named("job-menu-remove")->clicked();
    ASSERT_TRUE(waitFor([&] { return shows("Remove this listing?"); }));
    EXPECT_TRUE(shows("It disappears for everyone and the poster cannot renew it."));
    ASSERT_TRUE(press("Remove"));
    ASSERT_TRUE(waitFor([&] { return snack() == "Listing removed."; })) << snack();
    ASSERT_TRUE(waitFor([&] { return held() && held()->isRemoved(); }));
    ASSERT_TRUE(waitFor([&] { return listed() && shows("This listing is not taking interest right now."); }));
    EXPECT_EQ(routedText(), "") << "the page stays";
    page->overflowButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return named("job-menu-report") != nullptr; }));
    EXPECT_EQ(named("job-menu-remove"), nullptr) << "a removed listing offers no removal";
}

TEST_F(JobDetailPageTest, ThePosterWhoManagesTheSpaceSeesRemovalButNoReport) {
    ASSERT_NO_FATAL_FAILURE(start("harbor-hygienist", "grace.liu@quorvane.test"));
    ASSERT_TRUE(waitFor([&] { return listed() && page->overflowButton(); }));
    page->overflowButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return named("job-menu-remove") != nullptr; }));
    EXPECT_EQ(named("job-menu-report"), nullptr);
}

TEST_F(JobDetailPageTest, AnUnknownListingIsNoLongerAvailable) {
    ASSERT_NO_FATAL_FAILURE(start("", "demo@quorvane.test", {}, "no-such-job"));
    ASSERT_TRUE(waitFor([&] { return page && page->message(); }));
    EXPECT_EQ(page->message()->title(), "This listing is no longer available");
    EXPECT_EQ(page->message()->text(), "It may have been filled, closed or expired.");
    EXPECT_EQ(page->message()->button(), nullptr);
    EXPECT_EQ(page->overflowButton(), nullptr);
}

TEST_F(JobDetailPageTest, ASwitchedOffBoardShowsTheUnavailableView) {
    ASSERT_NO_FATAL_FAILURE(start("harbor-hygienist", "demo@quorvane.test", {{"jobs", "unavailable"}}));
    ASSERT_TRUE(waitFor([&] { return page && page->message(); }));
    EXPECT_NE(dynamic_cast<JobsUnavailableView*>(page->message()), nullptr);
}

TEST_F(JobDetailPageTest, MyListingsShowTheOwnersCardsAndLeadToEachListing) {
    ASSERT_NO_FATAL_FAILURE(start("mine", "grace.liu@quorvane.test"));
    ASSERT_TRUE(waitFor([&] { return mine && mine->shownState() == "list"; }));
    EXPECT_EQ(mine->bar()->title().get_text(), "My listings");
    EXPECT_EQ(mine->shownIds().size(), 3u);
    EXPECT_TRUE(shows("Closed")) << "the owner's view carries the status";
    viewtest::screenshotIfAsked(*window, "my_jobs_1440");
    ASSERT_NE(mine->postButton(), nullptr);
    mine->postButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return routedText() == "new /jobs/new"; })) << routedText();
    router->pop();
    ASSERT_TRUE(waitFor([&] { return routedText().empty(); }));
    auto cards = viewtest::findAll(mine, "job-card-" + devserver::demoJobId("harbor-hygienist"));
    ASSERT_FALSE(cards.empty());
}

TEST_F(JobDetailPageTest, AMemberWithoutListingsIsToldSoAndMayStillPost) {
    ASSERT_NO_FATAL_FAILURE(start("mine", "sam.okafor@quorvane.test"));
    ASSERT_TRUE(waitFor([&] { return mine && mine->message(); }));
    EXPECT_EQ(mine->message()->title(), "No listings yet");
    EXPECT_EQ(mine->message()->text(), "Openings you post, and openings at spaces you manage, show up here.");
    EXPECT_EQ(mine->message()->button(), nullptr);
    EXPECT_TRUE(mine->postButton()->get_visible());
}

TEST_F(JobDetailPageTest, MyListingsWhileTheBoardIsOff) {
    ASSERT_NO_FATAL_FAILURE(start("mine", "grace.liu@quorvane.test", {{"jobs", "unavailable"}}));
    ASSERT_TRUE(waitFor([&] { return mine && mine->message(); }));
    EXPECT_NE(dynamic_cast<JobsUnavailableView*>(mine->message()), nullptr);
}

}  // namespace
}  // namespace quorvane
