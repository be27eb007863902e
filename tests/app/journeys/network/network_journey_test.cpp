// The network roster as the member meets it: the application wired as
// main() wires it signs in against the local backend program, opens Sam
// Okafor's profile and follows his school to the Michigan roster, reads
// its year headings and actions over the accessibility bus, scrolls on to
// the second page, asks one classmate to connect and sees "Requested";
// then on the member's own profile the discovery prompt is read over the
// bus, "Make me discoverable" is pressed and the card goes, and back on the
// roster the opt-in card is gone too. A classmate signed in sees the class
// they share on Sam's profile as one button that leads to it.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/config/router/app_router.h"
#include "app/config/router/records/users.h"
#include "app/views/network/network_discovery_prompt_card.h"
#include "app/views/network/network_roster_page.h"
#include "app/views/network/shared_training_line.h"
#include "app/views/profile/view/profile_page.h"
#include "devserver/areas/dental_schools/dental_schools_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/ui/virtual_list.h"
#include "tests/app/views/a11y/atspi_probe_run.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

using BusNode = a11y_probe::TreeNode;

class NetworkJourneyTest : public ProgramJourneyTest {
protected:
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    template <class W = Gtk::Widget>
    W* mapped(const std::string& name) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), name))
            if (w->get_mapped())
                if (auto* hit = dynamic_cast<W*>(w)) return hit;
        return nullptr;
    }
    NetworkRosterPage* roster() { return mapped<NetworkRosterPage>("network-roster-page"); }
    std::size_t people() {
        if (!roster() || !roster()->list()) return 0;
        const auto& keys = roster()->list()->keys();
        return static_cast<std::size_t>(
            std::count_if(keys.begin(), keys.end(), [](const std::string& k) { return k.rfind("person:", 0) == 0; }));
    }
    // What another process reads of the part of the window under `id` ("-":
    // all of it on screen); none when the bus does not show it.
    std::optional<std::vector<BusNode>> overTheBus(const std::string& id = "-") {
        return a11y_probe::readTree(QUORVANE_ATSPI_TREE_PROBE, id, [&](const auto& done) { return waitFor(done); });
    }
    static bool has(const std::vector<BusNode>& nodes, const std::string& role, const std::string& name) {
        return std::any_of(nodes.begin(), nodes.end(),
                           [&](const BusNode& n) { return n.role == role && n.name == name; });
    }
    static std::string listOf(const std::vector<BusNode>& nodes) {
        std::string out;
        for (const BusNode& n : nodes)
            if (!n.name.empty()) out += n.role + " '" + n.name + "'\n";
        return out;
    }
    // The action holder of the first built row that offers "Connect".
    Gtk::Box* firstConnectRow(std::string* who) {
        for (Gtk::Widget* holder : viewtest::findAll(roster(), "network-roster-action")) {
            auto* box = static_cast<Gtk::Box*>(holder);
            for (Gtk::Widget* child : box->get_children())
                if (auto* b = dynamic_cast<Gtk::Button*>(child); b && b->get_label() == "Connect") {
                    *who = b->get_tooltip_text();
                    return box;
                }
        }
        return nullptr;
    }
    // About half a second of the loop with the program answering.
    void pause() {
        int rounds = 0;
        waitFor([&] { return ++rounds > 25; });
    }
    void shot(const std::string& name) {
        pause();
        viewtest::screenshotIfAsked(*window, name);
    }
};

TEST_F(NetworkJourneyTest, FromAClassmatesProfileToTheRosterThenOptingIn) {
    wireAsTheStartUp();
    openTheApp(1440, 900);
    ASSERT_NO_FATAL_FAILURE(signInToTheProgram());

    // Sam's profile: his school leads to its roster of his class.
    PublicProfilePageRoute sam;
    sam.uid = devserver::demoMemberId("sam-okafor");
    sam.push(router()).ignore();
    Gtk::Button* school = nullptr;
    std::function<Gtk::Button*(Gtk::Widget*)> schoolLinkIn = [&](Gtk::Widget* w) -> Gtk::Button* {
        if (!w || !w->get_mapped()) return nullptr;
        if (auto* b = dynamic_cast<Gtk::Button*>(w); b && b->get_child() &&
                                                     b->get_child()->get_style_context()->has_class("education-badge-school"))
            return b;
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children())
                if (Gtk::Button* hit = schoolLinkIn(child)) return hit;
        return nullptr;
    };
    ASSERT_TRUE(waitFor([&] { return (school = schoolLinkIn(window.get())) != nullptr; }));
    const std::string schoolLink = school->get_tooltip_text();
    EXPECT_EQ(schoolLink.rfind("See people from ", 0), 0u) << schoolLink;
    const auto profileNodes = overTheBus();
    ASSERT_TRUE(profileNodes);
    EXPECT_TRUE(has(*profileNodes, "push button", schoolLink)) << listOf(*profileNodes);
    school->clicked();
    ASSERT_TRUE(waitFor([&] { return roster() && roster()->shownPart() == "roster" && people() == 20; }))
        << router().location();
    EXPECT_EQ(router().location().rfind("/people?", 0), 0u) << router().location();
    EXPECT_NE(router().location().find("attribute=school"), std::string::npos);
    EXPECT_NE(router().location().find("year=2027"), std::string::npos);
    const std::string rosterLocation = router().location();

    // Over the bus: the class headings, the count line, the opt-in card
    // and each row's action.
    auto nodes = overTheBus();
    ASSERT_TRUE(nodes);
    EXPECT_TRUE(has(*nodes, "heading", "CLASS OF 2027 (SAME CLASS)")) << listOf(*nodes);
    EXPECT_TRUE(has(*nodes, "push button", "Make me discoverable")) << listOf(*nodes);
    EXPECT_TRUE(has(*nodes, "push button", "Back"));
    EXPECT_TRUE(std::any_of(nodes->begin(), nodes->end(), [](const BusNode& n) {
        return n.role == "push button" && n.name == "Connect";
    })) << listOf(*nodes);
    shot("network_journey_roster");

    // The second page comes near the end.
    roster()->list()->scrollToKey(roster()->list()->keys().back(), 1.0);
    ASSERT_TRUE(waitFor([&] { return people() == 21; })) << people();
    nodes = overTheBus();
    ASSERT_TRUE(nodes);
    EXPECT_TRUE(has(*nodes, "heading", "YEAR NOT LISTED")) << listOf(*nodes);

    // One classmate asked to connect.
    std::string who;
    Gtk::Box* row = nullptr;
    ASSERT_TRUE(waitFor([&] { return (row = firstConnectRow(&who)) != nullptr; }));
    for (Gtk::Widget* child : row->get_children())
        if (auto* b = dynamic_cast<Gtk::Button*>(child)) b->clicked();
    // The row says so, and so does the bus once the row is in view.
    std::string requestedKey;
    ASSERT_TRUE(waitFor([&] {
        for (const std::string& key : roster()->list()->keys()) {
            Gtk::Widget* content = key.rfind("person:", 0) == 0 ? roster()->list()->rowContent(key) : nullptr;
            if (!content) continue;
            for (Gtk::Widget* holder : viewtest::findAll(content, "network-roster-action"))
                for (Gtk::Widget* child : static_cast<Gtk::Box*>(holder)->get_children())
                    if (auto* l = dynamic_cast<Gtk::Label*>(child); l && l->get_text() == "Requested") requestedKey = key;
        }
        return !requestedKey.empty();
    })) << who;
    roster()->list()->scrollToKey(requestedKey, 0.5);
    pause();
    nodes = overTheBus();
    ASSERT_TRUE(nodes);
    EXPECT_TRUE(has(*nodes, "label", "Connection requested")) << listOf(*nodes);
    shot("network_journey_requested");

    // The own profile invites the member to be listed, read over the bus.
    PersonalProfilePageRoute{}.go(router());
    ASSERT_TRUE(waitFor([&] { return mapped("network_discovery_prompt") != nullptr; }));
    const auto prompt = overTheBus("network_discovery_prompt");
    ASSERT_TRUE(prompt) << "the card is on the bus by its key";
    EXPECT_TRUE(std::any_of(prompt->begin(), prompt->end(), [](const BusNode& n) {
        return n.text == "Let classmates and co-residents find you" || n.name == "Let classmates and co-residents find you";
    })) << listOf(*prompt);
    EXPECT_TRUE(has(*prompt, "push button", "Dismiss")) << listOf(*prompt);
    EXPECT_TRUE(has(*prompt, "push button", "Make me discoverable")) << listOf(*prompt);
    shot("network_journey_prompt");
    auto* card = mapped<NetworkDiscoveryPromptCard>("network-discovery-prompt-slot");
    ASSERT_NE(card, nullptr);
    card->optInButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return mapped("network_discovery_prompt") == nullptr; }));
    EXPECT_FALSE(overTheBus("network_discovery_prompt")) << "the card is gone from the bus";

    // Back on the roster the member is listed: no opt-in card.
    router().go(rosterLocation);
    ASSERT_TRUE(waitFor([&] { return roster() && roster()->shownPart() == "roster" && people() == 20; }));
    const auto& keys = roster()->list()->keys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "optin"), 0);
    nodes = overTheBus();
    ASSERT_TRUE(nodes);
    EXPECT_FALSE(has(*nodes, "push button", "Make me discoverable")) << listOf(*nodes);
}

// A classmate's profile names the class they share as one button, read
// whole over the bus; pressing it opens their class's roster.
TEST_F(NetworkJourneyTest, AClassmatesSharedTrainingLineLeadsToTheirClass) {
    wireAsTheStartUp();
    openTheApp(1440, 900);
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("ben.carter@quorvane.test", "quorvane-demo",
                                                   [&](const auto& done) { return waitFor(done); }));
    PublicProfilePageRoute sam;
    sam.uid = devserver::demoMemberId("sam-okafor");
    sam.push(router()).ignore();
    SharedTrainingLine* line = nullptr;
    ASSERT_TRUE(waitFor([&] { return (line = mapped<SharedTrainingLine>("shared-training-line")) != nullptr; }));
    ASSERT_TRUE(line->training());
    const std::string spoken = line->training()->line + ". See people from University of Michigan School of Dentistry";
    EXPECT_EQ(line->training()->line.rfind("Classmates at ", 0), 0u) << line->training()->line;
    EXPECT_NE(line->training()->line.find(", class of 2027"), std::string::npos) << line->training()->line;
    const auto nodes = overTheBus();
    ASSERT_TRUE(nodes);
    EXPECT_TRUE(has(*nodes, "push button", spoken)) << listOf(*nodes);
    shot("network_journey_shared_training");
    line->clicked();
    ASSERT_TRUE(waitFor([&] { return roster() && roster()->shownPart() == "roster" && people() > 0; }))
        << router().location();
    EXPECT_NE(router().location().find("attribute=school"), std::string::npos) << router().location();
    EXPECT_NE(router().location().find("year=2027"), std::string::npos) << router().location();
}

// At a narrow width the roster fills the window: its bar, the headings
// and the rows with their actions.
TEST_F(NetworkJourneyTest, AtANarrowWidthTheRosterFitsTheWindow) {
    wireAsTheStartUp();
    openTheApp(480, 860);
    ASSERT_NO_FATAL_FAILURE(signInToTheProgram());
    router().go("/people?attribute=school&value=" + devserver::dentalSchoolId("umich") + "&year=2027");
    ASSERT_TRUE(waitFor([&] { return roster() && roster()->shownPart() == "roster" && people() == 20; }));
    EXPECT_EQ(roster()->get_allocated_width(), window->get_allocated_width());
    const auto nodes = overTheBus();
    ASSERT_TRUE(nodes);
    EXPECT_TRUE(has(*nodes, "heading", "CLASS OF 2027 (SAME CLASS)")) << listOf(*nodes);
    EXPECT_TRUE(has(*nodes, "push button", "Make me discoverable")) << listOf(*nodes);
    shot("network_journey_roster_narrow");
}

}  // namespace
