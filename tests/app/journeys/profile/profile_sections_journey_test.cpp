// The profile's sections through the application wired like main, in a
// real window against the local backend, read as accessibility services
// read them: Dana Reyes's completeness banner and its "Complete" opening
// the tab of the first missing item; a colleague's contact rows (Marcus
// Chen) and a stranger's hint alone (Omar Haddad); Grace Liu's practice
// with its offices, schedule pattern and role history.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <mutex>

#include "app/config/router/app_router.h"
#include "app/config/router/records/users.h"
#include "app/core/buses/app_buses.h"
#include "app/views/profile/view/profile_page.h"
#include "app/views/profile/view/profile_page/profile_completeness.h"
#include "devserver/server/demo_seed.h"
#include "platform/router/router.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class ProfileSectionsJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        tuneBackend = [this](devserver::DevServerOptions& options) {
            options.bodyTap = [this](const std::string& m, const std::string& p, const std::string&) {
                std::lock_guard lock(readsMutex);
                if (m == "GET" && p.find("/schedule-patterns") != std::string::npos) patternReads.push_back(p);
            };
        };
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
    }
    std::vector<std::string> patternPaths() {
        std::lock_guard lock(readsMutex);
        return patternReads;
    }
    std::mutex readsMutex;
    std::vector<std::string> patternReads;
    void start() {
        openTheApp(1280, 860, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
        ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    ProfilePage* profile() {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "profile-page"))
            if (w->get_mapped()) return dynamic_cast<ProfilePage*>(w);
        return nullptr;
    }
    bool profileShown() { return profile() && profile()->shown() == ProfilePage::Shown::profile; }
    void open(const std::string& uid) {
        PublicProfilePageRoute route;
        route.uid = uid;
        route.push(router()).ignore();
    }
    // The texts of the facts column, as a screen reader walks it.
    std::vector<std::string> factTexts() {
        std::vector<std::string> out;
        if (!profileShown() || !profile()->factsColumn()) return out;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (!w || !w->get_visible()) return;
            if (auto* l = dynamic_cast<Gtk::Label*>(w)) out.push_back(l->get_text());
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (auto* child : c->get_children()) walk(child);
        };
        walk(profile()->factsColumn());
        return out;
    }
    bool factsShow(const std::string& text) {
        const auto all = factTexts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    Gtk::Widget* keyedIn(Gtk::Widget* root, const std::string& key) {
        for (Gtk::Widget* w : viewtest::findAll(root, key))
            if (w->get_mapped()) return w;
        return nullptr;
    }
    void snap(const std::string& name) { saveScreenshot("profile-sections-" + name); }
    bool hasButtonNamed(Gtk::Widget* root, const std::string& name) {
        bool found = false;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (!w || found) return;
            if (auto* b = dynamic_cast<Gtk::Button*>(w); b && uitest::accessibleOf(*b).name == name) found = true;
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (auto* child : c->get_children()) walk(child);
        };
        walk(root);
        return found;
    }
    bool waitInFacts(const std::string& text) { return runAdvancing([&] { return factsShow(text); }); }
    bool runAdvancing(const std::function<bool()>& done, int rounds = 600) {
        for (int i = 0; i < rounds && !done(); ++i) {
            loop.advance(std::chrono::milliseconds(50));
            loop.runUntilIdle();
            const gint64 until = g_get_monotonic_time() + 250 * 1000;
            while (gtk_events_pending() && g_get_monotonic_time() < until) gtk_main_iteration_do(false);
        }
        return done();
    }
};

TEST_F(ProfileSectionsJourneyTest, BannerContactAndPracticeThroughTheWiredApp) {
    ASSERT_NO_FATAL_FAILURE(start());

    // Dana has no dental school on record: the banner asks for it first and opens the Education tab.
    PersonalProfilePageRoute{}.go(router());
    ASSERT_TRUE(runAdvancing([&] { return profileShown() && profile()->completenessBanner() &&
                                          !profile()->completenessBanner()->title().empty(); }));
    ProfileCompletenessBanner* banner = profile()->completenessBanner();
    EXPECT_EQ(banner->title(), "Profile 2/4 complete");
    EXPECT_EQ(banner->subtitle(), "Add your education");
    ASSERT_NE(banner->completeButton(), nullptr);
    const uitest::Accessible complete = uitest::accessibleOf(*banner->completeButton());
    EXPECT_EQ(complete.role, ATK_ROLE_PUSH_BUTTON);
    EXPECT_EQ(complete.name, "Complete");
    // Her own contact rows in the facts column, with the owner's hint.
    ASSERT_TRUE(waitInFacts("+1 503 555 0142"));
    EXPECT_NE(keyedIn(profile()->factsColumn(), "profile_contact_owner_audience"), nullptr);
    banner->completeButton()->clicked();
    ASSERT_TRUE(runAdvancing([&] { return router().location().find("initial-tab-index=2") != std::string::npos; }))
        << router().location();

    // Marcus Chen is her colleague: the phone and e-mail the backend sends, each with its copy button.
    open(devserver::demoMemberId("marcus-chen"));
    ASSERT_TRUE(runAdvancing([&] { return profileShown() && !profile()->ownProfile(); }));
    ASSERT_TRUE(waitInFacts("marcus.chen@quorvane.test"));
    EXPECT_TRUE(factsShow("+1 206 555 0177"));
    EXPECT_TRUE(hasButtonNamed(profile()->factsColumn(), "Copy Phone number"));
    EXPECT_TRUE(hasButtonNamed(profile()->factsColumn(), "Copy Email"));
    EXPECT_FALSE(factsShow("Email and phone are shared only with colleagues."));

    // Omar Haddad is not: the hint alone, no contact rows.
    open(devserver::demoMemberId("omar-haddad"));
    ASSERT_TRUE(runAdvancing([&] { return profileShown() && profile()->viewed() &&
                                          profile()->viewed()->id == devserver::demoMemberId("omar-haddad"); }));
    ASSERT_TRUE(waitInFacts("Email and phone are shared only with colleagues."));
    EXPECT_NE(keyedIn(profile()->factsColumn(), "profile_contact_connections_only"), nullptr);
    EXPECT_FALSE(factsShow("Phone"));
    EXPECT_FALSE(factsShow("Email"));
    snap("stranger-wide");

    // Grace Liu's practice: its offices, the pattern she works and her way from associate to owner.
    open(devserver::demoMemberId("grace-liu"));
    ASSERT_TRUE(runAdvancing([&] { return profileShown() && profile()->viewed() &&
                                          profile()->viewed()->id == devserver::demoMemberId("grace-liu"); }));
    ASSERT_TRUE(waitInFacts("Liu Dental Group Bellevue · Satellite Office · Bellevue, WA"));
    EXPECT_TRUE(factsShow("Liu Dental Group Downtown · Seattle, WA"));
    ASSERT_TRUE(waitInFacts("Mon, Wed, Fri, 8:00 AM - 5:00 PM"));
    // Her cards ask under her id and each membership's own, never an empty one.
    const std::string hers = "/api/users/" + devserver::demoMemberId("grace-liu") + "/memberships/by-id/";
    const std::string downtown = devserver::demoId("practice-relationship", "grace-liu-liu-dental-group-downtown");
    bool askedForHers = false;
    for (const auto& p : patternPaths()) {
        EXPECT_EQ(p.find("//"), std::string::npos) << p;
        if (p.find(downtown) != std::string::npos) {
            EXPECT_EQ(p, hers + downtown + "/schedule-patterns");
            askedForHers = true;
        }
    }
    EXPECT_TRUE(askedForHers);
    EXPECT_TRUE(factsShow("Jun 2015 - Dec 2019"));
    EXPECT_TRUE(factsShow("Current"));
    EXPECT_NE(keyedIn(profile()->factsColumn(), "profile-credentials-section"), nullptr);
    snap("grace-wide");
}

}  // namespace
