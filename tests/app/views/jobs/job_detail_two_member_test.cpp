// Member A sends "I'm interested" on a listing's page and A's request is
// still on the wire when A signs out and B signs in: B sees no notice of A's
// interest, and the listing shows B's own interest state, read with B's
// bearer.
#include "tests/app/session/two_member_harness.h"

#include <gtkmm/button.h>

#include "app/views/jobs/providers/jobs_providers.h"
#include "app/views/jobs/views/job_detail_page.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane::two_member {
namespace {

Gtk::Button* jobsTwoMemberButton(Gtk::Widget* w, const std::string& label) {
    if (!w || !w->get_visible()) return nullptr;
    if (auto* b = dynamic_cast<Gtk::Button*>(w); b && b->get_label() == label) return b;
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children())
            if (Gtk::Button* found = jobsTwoMemberButton(child, label)) return found;
    return nullptr;
}

class JobDetailTwoMemberTest : public TwoMemberTest {
protected:
    void SetUp() override {
        uitest::ensureGtk();
        TwoMemberTest::SetUp();
    }
    void addRoutes() override {
        server.server().Post("/jobs/j-1/interest", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                interestFrom.push_back(member);
            }
            if (member == kMemberA) interestHold.pass();
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                interested.insert(member);
            }
            res.set_content(listing(member).dump(), "application/json");
        });
        server.server().Get("/jobs/j-1", [this](const httplib::Request& req, httplib::Response& res) {
            res.set_content(listing(bearerMemberOf(req).value_or("")).dump(), "application/json");
        });
    }
    nlohmann::json listing(const std::string& member) {
        std::lock_guard<std::mutex> lock(backendMutex);
        return {{"data",
                 {{"id", "j-1"}, {"title", "Hygienist"}, {"organizationName", "Harbor Family Dental"},
                  {"status", "open"}, {"createdAt", "2026-01-01T00:00:00Z"}, {"expiresAt", "2099-01-01T00:00:00Z"},
                  {"viewerInterested", interested.count(member) > 0}}}};
    }
    std::optional<JobListing> held() {
        const auto v = platform::read(*container, jobDetailProvider(std::string("j-1")));
        return v.hasValue() && !v.isLoading() ? std::optional<JobListing>(*v.valueOrNull()) : std::nullopt;
    }

    WireHold interestHold;
    std::vector<std::string> interestFrom;
    std::set<std::string> interested;
};

TEST_F(JobDetailTwoMemberTest, AsInterestInFlightAtTheSwitchShowsNothingToB) {
    auto* page = Gtk::make_managed<JobDetailPage>(*container, "j-1", [](const std::string&) {});
    auto hosted = viewtest::hostedWindow(*container, *page, 1000, 800);
    ASSERT_TRUE(settleOpen([&] { return page->shownState() == "listing"; }));
    auto found = viewtest::findAll(hosted.window.get(), "job-interested");
    ASSERT_EQ(found.size(), 1u);
    auto* interestedButton = dynamic_cast<Gtk::Button*>(found.front());
    ASSERT_NE(interestedButton, nullptr);
    interestHold.hold();
    interestedButton->clicked();
    ASSERT_TRUE(settleOpen([&] { return jobsTwoMemberButton(hosted.window.get(), "Send") != nullptr; }));
    jobsTwoMemberButton(hosted.window.get(), "Send")->clicked();
    ASSERT_TRUE(settleOpen([&] { return interestHold.arrived() == 1; }));

    switchToB();
    ASSERT_TRUE(settleOpen([&] { return held().has_value(); }));
    interestHold.release();
    settleFor(500ms);

    EXPECT_EQ(hosted.snacks->currentMessage(), "") << "A's notice is not B's";
    EXPECT_EQ(hosted.snacks->waitingCount(), 0u);
    // B's page shows B's own state, read anew with B's bearer.
    platform::invalidate(*container, jobDetailProvider(std::string("j-1")));
    ASSERT_TRUE(settleOpen([&] { return held().has_value(); }));
    EXPECT_FALSE(held()->viewerInterested);
    std::lock_guard<std::mutex> lock(backendMutex);
    EXPECT_EQ(interestFrom, std::vector<std::string>{kMemberA});
}

}  // namespace
}  // namespace quorvane::two_member
