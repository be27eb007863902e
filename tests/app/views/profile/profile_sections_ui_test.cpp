// The profile's sections on screen against a loopback server: the contact
// rows and hint as the owner, a colleague, a colleague who shares nothing,
// a stranger and the owner's preview see them (a stranger's costs no member
// read); the completeness banner and the empty state; and the Credentials
// block with a practice's offices, schedule and role history and the clinics
// where a member teaches.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/providers/organization/membership_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/views/profile/view/profile_page/profile_about_tab.h"
#include "app/views/profile/view/profile_page/profile_completeness.h"
#include "app/views/profile/view/profile_page/profile_credential_row.h"
#include "app/views/profile/view/profile_page/profile_credentials_section.h"
#include "app/views/schedule/widgets/smart_schedule_display.h"
#include "app/views/shared/providers/membership_providers.h"
#include "app/widgets/shared/copy_to_clipboard.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/http/loopback_server.h"

namespace profile_sections_ui_test {
namespace {

using namespace quorvane;
namespace vt = quorvane::viewtest;
using Json = nlohmann::ordered_json;

FollowModel follow(const std::string& from, const std::string& to) {
    return FollowModel{from + ">" + to, from, to, FollowKind::user};
}

UserModel member(const std::string& id) {
    UserModel m;
    m.id = id;
    m.firstName = id;
    return m;
}

Json seat(const std::string& id, const std::string& organization, const std::string& role, bool current,
          Json custom = Json::object()) {
    return Json{{"id", id},         {"userId", "u-1"},     {"organizationId", organization},
                {"roleType", role}, {"isCurrent", current}, {"startDate", current ? "2020-01-01" : "2015-01-01"},
                {"endDate", current ? Json(nullptr) : Json("2019-12-31")}, {"customFields", custom}};
}

class ProfileSectionsUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        auto& s = api.server();
        s.Get(R"(/users/profile/([^/]+))", [](const httplib::Request& req, httplib::Response& res) {
            const std::string id = req.matches[1].str();
            Json m{{"id", id}, {"firstName", id}};
            if (id == "marcus") {
                m["email"] = "marcus@example.test";
                m["phone"] = "+1 206 555 0177";
            }
            if (id == "quiet") m["phone"] = "  ";
            res.set_content(m.dump(), "application/json");
        });
        s.Get(R"(/api/users/u-1/memberships)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(Json{{"data", memberships}}.dump(), "application/json");
        });
        s.Get(R"(/organizations/([^/]+))", [](const httplib::Request& req, httplib::Response& res) {
            const std::string id = req.matches[1].str();
            Json o{{"id", id}, {"organization_type", id == "school" ? "dental_school" : "private_practice"},
                   {"city", "Austin"}, {"state", "TX"}};
            o["name"] = id == "school" ? "Lakeview School of Dentistry" : "Smile Dental";
            res.set_content(Json{{"data", o}}.dump(), "application/json");
        });
        s.Get(R"(/organizations)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("[]", "application/json");
        });
        s.Get(R"(/api/organizations/([^/]+)/locations)", [](const httplib::Request& req, httplib::Response& res) {
            const std::string id = req.matches[1].str();
            Json list = Json::array();
            if (id == "smile") {
                list.push_back({{"id", "s1"}, {"name", "Smile Downtown"}, {"locationType", "main"}, {"city", "Austin"},
                                {"state", "TX"}});
                list.push_back({{"id", "s2"}, {"name", "Smile North"}, {"locationType", "satellite"},
                                {"city", "Round Rock"}, {"state", "TX"}});
                list.push_back({{"id", "s3"}, {"name", "Smile Old"}, {"isActive", false}});
            } else if (id == "school") {
                list.push_back({{"id", "c1"}, {"name", "Teaching Clinic"}, {"addressLine1", "1 College Rd"},
                                {"city", "Austin"}, {"state", "TX"}});
                list.push_back({{"id", "c2"}, {"name", "Closed Clinic"}, {"isActive", false}});
                list.push_back({{"id", "c3"}, {"name", "Not Mine"}});
            }
            for (Json& l : list) l["organization_id"] = id;
            res.set_content(Json{{"success", true}, {"data", list}}.dump(), "application/json");
        });
        s.Get(R"(/api/users/u-1/memberships/by-id/([^/]+)/schedule-patterns)",
              [](const httplib::Request& req, httplib::Response& res) {
                  Json list = Json::array();
                  if (req.matches[1].str() == "owner")
                      list.push_back({{"id", "p1"},
                                      {"membership_id", "owner"},
                                      {"pattern_name", "Clinic days"},
                                      {"days", Json::array({{{"day_of_week", 1}, {"start_time", "08:00"}, {"end_time", "17:00"}},
                                                            {{"day_of_week", 3}, {"start_time", "08:00"}, {"end_time", "17:00"}},
                                                            {{"day_of_week", 5}, {"start_time", "08:00"}, {"end_time", "17:00"}}})}});
                  res.set_content(Json{{"success", true}, {"data", list}}.dump(), "application/json");
              });
        api.start();
        viewer = member("u-1");
        viewer.phone = "+1 503 555 0142";
        viewer.email = "me@example.test";
        viewer.city = "Portland";
        viewer.state = "OR";
        viewer.shareContactWithConnections = false;
        for (const char* other : {"marcus", "quiet"}) {
            viewer.followerModels.push_back(follow(other, "u-1"));
            viewer.followingModels.push_back(follow("u-1", other));
        }
    }

    void open(const std::function<Gtk::Widget*(platform::ProviderContainer&)>& build) {
        ApiConfig config;
        config.apiBaseUrl = api.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "member-token";
        PollEtagInterceptor::instance()->clear();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::optional<std::string>("u-1")));
        o.overrides.push_back(currentUserProvider.overrideWithValue(std::optional<UserModel>(viewer)));
        o.overrides.push_back(userMembershipsProvider.overrideWith(loadUserMemberships));
        for (auto& e : extra) o.overrides.push_back(e);
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(600, 900);
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        auto* snackbars = Gtk::make_managed<platform::SnackbarHost>();
        snackbars->add(*build(*container));
        host->add(*snackbars);
        window->add(*host);
        platform::ProviderScope::attach(*host, *container);
        window->show_all();
    }

    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
        api.stop();
    }

    std::vector<std::string> labels() {
        std::vector<std::string> out;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (!w || !w->get_visible()) return;
            if (auto* l = dynamic_cast<Gtk::Label*>(w)) out.push_back(l->get_text());
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (auto* child : c->get_children()) walk(child);
        };
        walk(window.get());
        return out;
    }
    bool shows(const std::string& text) {
        const auto all = labels();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    bool waitFor(const std::string& text) {
        return vt::runUntil(loop, [&] { return shows(text); });
    }
    std::size_t count(const std::string& prefix) {
        return std::count_if(labels().begin(), labels().end(), [&](const std::string& l) { return l == prefix; });
    }

    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    testing_http::LoopbackServer api;
    Json memberships = Json::array();
    UserModel viewer;
    std::vector<platform::ProviderOverride> extra;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
};

constexpr const char* kOnlyColleagues = "Email and phone are shared only with colleagues.";
constexpr const char* kPrivate = "This member keeps their email and phone private.";
constexpr const char* kOwnerHidden =
    "Your email and phone are hidden from other members. Turn on sharing with colleagues in Settings > Privacy.";

TEST_F(ProfileSectionsUiTest, TheContactSectionByWhoLooks) {
    struct Case {
        const char* name;
        std::string id;
        bool preview;
        std::vector<std::string> values;  // shown besides the location
        const char* hint;                  // nullptr: none
    };
    const Case cases[] = {
        {"owner", "u-1", false, {"+1 503 555 0142", "me@example.test"}, kOwnerHidden},
        {"preview", "u-1", true, {}, kOnlyColleagues},
        {"colleague", "marcus", false, {"+1 206 555 0177", "marcus@example.test"}, nullptr},
        {"colleague sharing nothing", "quiet", false, {}, kPrivate},
        {"stranger", "omar", false, {}, kOnlyColleagues},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserModel shown = c.id == "u-1" ? viewer : member(c.id);
        ProfileContactSection* section = nullptr;
        open([&](platform::ProviderContainer& container) {
            section = Gtk::make_managed<ProfileContactSection>(container, shown, c.preview);
            return section;
        });
        ASSERT_TRUE(waitFor("Contact"));
        if (!c.values.empty()) {
            ASSERT_TRUE(waitFor(c.values.back()));
            for (const auto& v : c.values) EXPECT_TRUE(shows(v)) << v;
        }
        if (c.hint) ASSERT_TRUE(waitFor(c.hint));
        vt::settle(loop);
        for (const char* hint : {kOnlyColleagues, kPrivate, kOwnerHidden})
            if (!c.hint || std::string(hint) != c.hint) EXPECT_FALSE(shows(hint)) << hint;
        EXPECT_TRUE(shows("Location"));
        if (c.values.empty()) {
            EXPECT_FALSE(shows("Phone"));
            EXPECT_FALSE(shows("Email"));
        } else {
            EXPECT_TRUE(shows("Phone"));
            EXPECT_TRUE(shows("Email"));
        }
        if (c.id == "omar" || c.id == "u-1") EXPECT_EQ(api.count("/users/profile/" + c.id), 0u);
        else EXPECT_EQ(api.count("/users/profile/" + c.id), 1u);
        TearDown();
        api.start();
    }
}

TEST_F(ProfileSectionsUiTest, TheOwnersLocationRowFallsBackToTheRecord) {
    ProfileContactSection* section = nullptr;
    open([&](platform::ProviderContainer& container) {
        section = Gtk::make_managed<ProfileContactSection>(container, viewer, false);
        return section;
    });
    // The member's own locations cannot be read here: the record's place is shown.
    ASSERT_TRUE(waitFor("Portland, OR"));
}

TEST_F(ProfileSectionsUiTest, TheBannerNamesTheFirstMissingItemAndTheEmptyStateThePractice) {
    UserModel shown = viewer;
    shown.jobPos = "generalDentist";
    shown.dentalSchool = "UT Health San Antonio";
    shown.npi = "1234567893";
    memberships = Json::array({seat("guest", "society", "guest", true), seat("past", "society", "owner", false)});
    ProfileCompletenessBanner* banner = nullptr;
    ProfileConsolidatedEmptyState* empty = nullptr;
    open([&](platform::ProviderContainer& container) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        banner = Gtk::make_managed<ProfileCompletenessBanner>(container, shown, "u-1");
        empty = Gtk::make_managed<ProfileConsolidatedEmptyState>(container, "u-1", true);
        box->pack_start(*banner, Gtk::PACK_SHRINK);
        box->pack_start(*empty, Gtk::PACK_SHRINK);
        return box;
    });
    // A past owner membership in a group that has a current one: the banner counts the practice, all four are done.
    ASSERT_TRUE(waitFor("Complete Your Profile"));
    EXPECT_TRUE(banner->title().empty());
    ASSERT_EQ(empty->items().size(), 1u);
    EXPECT_EQ(empty->items()[0].title, "Practice");
    EXPECT_EQ(empty->items()[0].tabIndex, 4);
    TearDown();
    api.start();

    memberships = Json::array();
    shown.npi.reset();
    open([&](platform::ProviderContainer& container) {
        banner = Gtk::make_managed<ProfileCompletenessBanner>(container, shown, "u-1");
        return banner;
    });
    ASSERT_TRUE(waitFor("Profile 2/4 complete"));
    EXPECT_TRUE(shows("Add your npi"));
    EXPECT_EQ(banner->targetTab(), 0);
    ASSERT_NE(banner->completeButton(), nullptr);
    EXPECT_EQ(banner->completeButton()->get_label(), "Complete");
}

TEST_F(ProfileSectionsUiTest, TheCredentialsBlockShowsOfficesScheduleHistoryAndClinics) {
    UserModel shown = viewer;
    shown.dentalSchool = "Lakeview School of Dentistry";
    shown.graduationYear = 2012;
    memberships = Json::array({seat("owner", "smile", "owner", true), seat("assoc", "smile", "associate", false),
                               seat("teach", "school", "faculty", true, Json{{"clinical_locations", {"c1", "c2"}}})});
    open([&](platform::ProviderContainer& container) {
        return Gtk::make_managed<ProfileCredentialsSection>(container, shown, "u-1", false);
    });
    ASSERT_TRUE(waitFor("Credentials"));
    ASSERT_TRUE(waitFor("Smile North · Satellite Office · Round Rock, TX"));
    EXPECT_TRUE(shows("Smile Downtown · Austin, TX"));
    EXPECT_FALSE(shows("Smile Old"));
    ASSERT_TRUE(waitFor("Mon, Wed, Fri, 8:00 AM - 5:00 PM"));
    // The owner's role and the past associate one, the current first.
    EXPECT_TRUE(shows("Current"));
    EXPECT_TRUE(shows("Jan 2015 - Dec 2019"));
    EXPECT_TRUE(shows("Owner"));
    EXPECT_TRUE(shows("Associate"));
    // The clinics where the member teaches: active ones of the list only.
    ASSERT_TRUE(waitFor("Teaching Clinic"));
    EXPECT_FALSE(shows("Closed Clinic"));
    EXPECT_FALSE(shows("Not Mine"));
    EXPECT_TRUE(shows("Class of 2012"));
    // Another member's view: no row reacts to taps.
    for (Gtk::Widget* w : vt::findAll(window.get(), "profile-credential-row"))
        EXPECT_FALSE(static_cast<ProfileCredentialRow*>(w)->tappable());
}

// Takes what is copied; the system clipboard is not the test's.
class TakenClipboard : public TextClipboard {
public:
    platform::Future<bool> setText(Gtk::Widget&, const std::string& text) override {
        taken.push_back(text);
        return platform::Future<bool>::ready(true);
    }
    std::vector<std::string> taken;
};

TEST_F(ProfileSectionsUiTest, TheBioOpensAndClosesAndARowCopiesByKeyboard) {
    UserModel shown = viewer;
    shown.bio = std::string(290, 'a') + " and a long tail that goes past the limit";
    shown.interests = std::vector<std::string>{"endodontics", "orthodontics"};
    auto clipboard = std::make_shared<TakenClipboard>();
    ProfileAboutTab* tab = nullptr;
    bool expanded = false;
    extra.push_back(textClipboardProvider.overrideWithValue(std::shared_ptr<TextClipboard>(clipboard)));
    open([&](platform::ProviderContainer& container) {
        ProfileAboutTab::Params p{.user = shown, .uid = "u-1", .showContact = true};
        p.onToggleBio = [&] {
            expanded = !expanded;
            tab->setBioExpanded(expanded);
        };
        tab = Gtk::make_managed<ProfileAboutTab>(container, p);
        return tab;
    });
    ASSERT_TRUE(waitFor("Interests"));
    ASSERT_NE(tab->bio(), nullptr);
    EXPECT_EQ(tab->bio()->shownText(), std::string(290, 'a') + " and a lon…");
    ASSERT_NE(tab->bio()->toggle(), nullptr);
    EXPECT_EQ(tab->bio()->toggle()->get_label(), "Read more");
    tab->bio()->toggle()->clicked();
    vt::settle(loop);
    EXPECT_EQ(tab->bio()->shownText(), *shown.bio);
    EXPECT_EQ(tab->bio()->toggle()->get_label(), "Show less");

    ASSERT_TRUE(waitFor("+1 503 555 0142"));
    Gtk::Button* copy = nullptr;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
        if (auto* b = dynamic_cast<Gtk::Button*>(w); b && b->get_tooltip_text() == "Copy Phone number") copy = b;
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (auto* child : c->get_children()) walk(child);
    };
    walk(window.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->get_can_focus());
    copy->grab_focus();
    vt::sendKey(*window, loop, GDK_KEY_space);
    ASSERT_TRUE(vt::runUntil(loop, [&] { return !clipboard->taken.empty(); }));
    EXPECT_EQ(clipboard->taken, std::vector<std::string>{"+1 503 555 0142"});
    EXPECT_TRUE(waitFor("Phone number copied to clipboard"));
}

}  // namespace
}  // namespace profile_sections_ui_test
