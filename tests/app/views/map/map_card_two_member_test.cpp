// A map card's detail across a change of member: A opens a job's card and
// the detail is still on the wire when A signs out and B signs in. B's map
// opens at B's home region with no card, and A's answer, let go afterwards,
// shows nowhere in B's session.
#include "tests/app/session/two_member_harness.h"

#include <gtkmm/window.h>
#include <nlohmann/json.hpp>

#include "app/providers/user/user_lookups.h"
#include "app/views/map/map_card.h"
#include "app/views/map/map_page.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

class MapCardTwoMemberTest : public TwoMemberTest {
protected:
    void SetUp() override {
        uitest::ensureGtk();
        TwoMemberTest::SetUp();
    }
    void addRoutes() override {
        // A lives in Texas, B in New York.
        server.server().Get(R"(/users/profile/(member-[ab]))", [](const httplib::Request& req, httplib::Response& res) {
            const std::string id = req.matches[1];
            res.set_content(Json{{"id", id}, {"firstName", "Ana"}, {"lastName", "Ruiz"}, {"email", id + "@example.com"},
                                 {"resetPass", false}, {"role", "user"}, {"state", id == kMemberA ? "TX" : "NY"}}
                                .dump(),
                            "application/json");
        });
        server.server().Get("/map/network", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("nobody");
            const double lat = member == kMemberA ? 31.5 : 42.9, lng = member == kMemberA ? -99.3 : -75.5;
            Json pins = Json::array({{{"key", "job-of-" + member}, {"lat", lat}, {"lng", lng}, {"kind", "pin"}}});
            res.set_content(Json{{"layers", {{"jobs", pins}}}, {"counts", {{"jobs", 1}}}}.dump(), "application/json");
        });
        server.server().Get(R"(/map/network/pins/jobs/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("nobody");
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                detailReaders.push_back(member + " " + std::string(req.matches[1]));
            }
            if (member == kMemberA) detailHold.pass();
            res.set_content(Json{{"layer", "jobs"}, {"key", std::string(req.matches[1])}, {"kind", "pin"},
                                 {"title", "Listing of " + member}}
                                .dump(),
                            "application/json");
        });
    }
    void TearDown() override {
        detailHold.release();
        windowB.reset();
        windowA.reset();
        TwoMemberTest::TearDown();
    }
    NetworkMapState mapState() { return platform::read(*container, networkMapControllerProvider); }
    std::optional<MapFeature> pinOf(const std::string& member) {
        for (const MapFeature& f : mapState().visible())
            if (f.key == "job-of-" + member) return f;
        return std::nullopt;
    }
    bool shows(Gtk::Window& window, const std::string& text) {
        std::vector<std::string> texts;
        viewtest::shownTexts(&window, texts);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    bool memberIs(const std::string& id) {
        const auto member = platform::read(*container, currentUserProvider);
        return member && member->id.value_or("") == id;
    }
    std::vector<std::string> readers() {
        std::lock_guard<std::mutex> lock(backendMutex);
        return detailReaders;
    }

    WireHold detailHold;
    std::vector<std::string> detailReaders;
    std::unique_ptr<Gtk::Window> windowA;
    std::unique_ptr<Gtk::Window> windowB;
};

TEST_F(MapCardTwoMemberTest, AsDetailAnsweredAfterTheSwitchShowsNothingAndBsMapStartsAtBsRegion) {
    // The map opens once the member's profile is in, as the main page does.
    ASSERT_TRUE(settleOpen([&] { return memberIs(kMemberA); }));
    auto* screenA = Gtk::make_managed<NetworkMapScreen>(*container);
    auto hostedA = viewtest::hostedWindow(*container, *screenA, 1200, 800);
    windowA = std::move(hostedA.window);
    ASSERT_TRUE(settleOpen([&] { return mapState().hasLoaded && pinOf(kMemberA).has_value(); }));
    ASSERT_TRUE(mapState().region.has_value());
    EXPECT_EQ(mapState().region->code, "TX");

    detailHold.hold();
    screenA->_onFeature(*pinOf(kMemberA));
    ASSERT_TRUE(settleOpen([&] { return detailHold.arrived() == 1; }));
    EXPECT_EQ(readers().front(), std::string(kMemberA) + " job-of-" + kMemberA);
    ASSERT_NE(screenA->card(), nullptr);
    EXPECT_EQ(screenA->card()->shownState(), "skeleton");

    // Signing out takes the member's pages down, as the app's shell does.
    ASSERT_NO_FATAL_FAILURE(signOut());
    windowA.reset();
    ASSERT_NO_FATAL_FAILURE(signIn(kMemberB));
    detailHold.release();
    settleFor(300ms);

    ASSERT_TRUE(settleOpen([&] { return memberIs(kMemberB); }));
    auto* screenB = Gtk::make_managed<NetworkMapScreen>(*container);
    auto hostedB = viewtest::hostedWindow(*container, *screenB, 1200, 800);
    windowB = std::move(hostedB.window);
    ASSERT_TRUE(settleOpen([&] { return mapState().hasLoaded && pinOf(kMemberB).has_value(); }));
    settleFor(300ms);
    ASSERT_TRUE(mapState().region.has_value());
    EXPECT_EQ(mapState().region->code, "NY");
    EXPECT_FALSE(pinOf(kMemberA).has_value()) << "A's features are not on B's map";
    EXPECT_TRUE(screenB->cards().empty());
    EXPECT_EQ(screenB->card(), nullptr);
    EXPECT_FALSE(shows(*windowB, std::string("Listing of ") + kMemberA));
    for (const std::string& read : readers())
        EXPECT_NE(read, std::string(kMemberB) + " job-of-" + kMemberA) << "A's card is not asked again for B";

    // B's own card is read with B's bearer.
    screenB->_onFeature(*pinOf(kMemberB));
    ASSERT_TRUE(settleOpen([&] { return screenB->card() && screenB->card()->shownState() == "content"; }));
    EXPECT_TRUE(shows(*windowB, std::string("Listing of ") + kMemberB));
    EXPECT_FALSE(shows(*windowB, std::string("Listing of ") + kMemberA));
    EXPECT_EQ(readers().back(), std::string(kMemberB) + " job-of-" + kMemberB);
}

}  // namespace
}  // namespace quorvane::two_member
