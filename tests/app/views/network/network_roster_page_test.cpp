// The roster page in a real window over the real controller and REST
// client, against a loopback backend: a first page that fails and its
// Retry, a later page that fails and its footer, the switched-off and empty
// states, the row actions by connection status, and a change of member
// while a roster is on the wire.
#include "tests/app/views/network/network_window_test.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <nlohmann/json.hpp>

#include "app/providers/network/network_roster_controller.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/network/network_roster_page.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/ui/virtual_list.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

// How the backend answers one roster request.
struct RosterAnswer {
    int status = 200;
    int people = 0;
    std::optional<int> nextOffset;
    bool viewerDiscoverable = false;
    bool available = true;
    bool viewerLast = false;  // the last person is the member asking
};

Json rosterPerson(const std::string& id, const std::string& first, std::optional<int> year) {
    Json p{{"id", id}, {"first_name", first}, {"last_name", "Lee"}};
    if (year) p["match_year"] = *year;
    return p;
}

class NetworkRosterPageTest : public NetworkWindowTest {
protected:
    void addRoutes() override {
        server.server().Get("/users/network", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("?");
            const int offset = std::stoi(req.get_param_value("offset").empty() ? "0" : req.get_param_value("offset"));
            if (member == kMemberA) rosterHold.pass();
            RosterAnswer answer;
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                ++rosterCalls[offset];
                auto& queue = answers[member];
                // A failure stays (through the client's own retries) until the test answers anew.
                if (!queue.empty()) {
                    answer = queue.front();
                    if (queue.size() > 1 && answer.status == 200) queue.erase(queue.begin());
                }
            }
            res.status = answer.status;
            if (answer.status != 200) {
                res.set_content(R"({"message":"down"})", "application/json");
                return;
            }
            Json data = Json::array();
            for (int i = 0; i < answer.people; ++i) {
                const int n = offset + i;
                if (answer.viewerLast && i == answer.people - 1) {
                    data.push_back(rosterPerson(member, "Ana", 2020));
                    continue;
                }
                data.push_back(rosterPerson(member + "-classmate-" + std::to_string(n),
                                            (member == kMemberA ? "Ann" : "Bea") + std::to_string(n), 2020));
            }
            Json body{{"data", data},
                      {"total", answer.people == 0 ? 0 : 40},
                      {"viewer_discoverable", answer.viewerDiscoverable},
                      {"available", answer.available}};
            if (answer.nextOffset) body["next_offset"] = *answer.nextOffset;
            res.set_content(body.dump(), "application/json");
        });
    }
    void TearDown() override {
        rosterHold.release();
        page = nullptr;
        NetworkWindowTest::TearDown();
    }
    void answer(const std::string& member, std::vector<RosterAnswer> queue) {
        std::lock_guard<std::mutex> lock(backendMutex);
        answers[member] = std::move(queue);
    }
    int callsAt(int offset) {
        std::lock_guard<std::mutex> lock(backendMutex);
        return rosterCalls[offset];
    }
    // Signs A in (unless told not to) and opens the page of `q` in a window.
    void openPage(const NetworkQuery& q, bool signInFirst = true) {
        if (signInFirst) signIn(kMemberA);
        reopenPage(q);
    }
    // Puts a fresh page of `q` in place of the one shown.
    void reopenPage(const NetworkQuery& q) {
        page = Gtk::make_managed<NetworkRosterPage>(*container, q);
        showInWindow(*page, 720, 900);
    }
    std::vector<std::string> texts(Gtk::Widget* root) { return viewtest::visibleLabels(root); }
    bool shows(const std::string& text) { return shown(window.get(), text); }
    bool showsPart(const std::string& part) {
        for (const auto& t : texts(window.get()))
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    Gtk::Button* button(const std::string& name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : dynamic_cast<Gtk::Button*>(all.front());
    }
    std::size_t people() {
        if (!page->list()) return 0;
        const auto& keys = page->list()->keys();
        return static_cast<std::size_t>(
            std::count_if(keys.begin(), keys.end(), [](const std::string& k) { return k.rfind("person:", 0) == 0; }));
    }
    NetworkRosterState held(const NetworkQuery& q) {
        const auto v = platform::read(*container, networkRosterControllerProvider(q));
        return v.valueOrNull() ? *v.valueOrNull() : NetworkRosterState{};
    }

    const NetworkQuery query = NetworkQuery::school("school-1", "One School", 2020);
    const NetworkQuery cityQuery = NetworkQuery::city("Ann Arbor", "MI");
    WireHold rosterHold;
    std::map<std::string, std::vector<RosterAnswer>> answers;
    std::map<int, int> rosterCalls;
    NetworkRosterPage* page = nullptr;
};

TEST_F(NetworkRosterPageTest, AFirstPageThatFailsOffersRetryWhichLoadsIt) {
    answer(kMemberA, {{.status = 500}});
    openPage(query);
    ASSERT_TRUE(until([&] { return page->shownPart() == "error"; })) << page->shownPart();
    answer(kMemberA, {{.people = 3}});
    EXPECT_TRUE(shows("Could not load people."));
    Gtk::Button* retry = button("network-roster-retry");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->get_label(), "Retry");
    retry->clicked();
    ASSERT_TRUE(until([&] { return page->shownPart() == "roster" && people() == 3; })) << page->shownPart();
    EXPECT_FALSE(shows("Could not load people."));
}

TEST_F(NetworkRosterPageTest, ALaterPageThatFailsKeepsTheRowsAndOnlyRetryLoadsIt) {
    answer(kMemberA, {{.people = 20, .nextOffset = 20}, {.status = 500}});
    openPage(query);
    ASSERT_TRUE(until([&] { return people() == 20; }));
    page->list()->scrollToKey(page->list()->keys().back(), 1.0);
    ASSERT_TRUE(until([&] { return held(query).loadMoreFailed; }));
    page->list()->scrollToKey("footer", 1.0);
    ASSERT_TRUE(until([&] { return shows("Could not load more people."); }));
    EXPECT_EQ(people(), 20u) << "the rows stay";
    ASSERT_NE(button("network-roster-more-retry"), nullptr);
    EXPECT_EQ(button("network-roster-more-retry")->get_label(), "Retry");

    // Nearing the end again asks for nothing.
    const int asked = callsAt(20);
    EXPECT_GE(asked, 1);
    page->maybeLoadMore();
    page->list()->scrollToKey("footer", 1.0);
    settleFor(std::chrono::milliseconds(300));
    pumpGtk();
    EXPECT_EQ(callsAt(20), asked) << "no page asked for after a failure until Retry";

    answer(kMemberA, {{.people = 5}});
    button("network-roster-more-retry")->clicked();
    ASSERT_TRUE(until([&] { return people() == 25; })) << people();
    EXPECT_GT(callsAt(20), asked);
    EXPECT_FALSE(held(query).loadMoreFailed);
    page->list()->scrollToKey("footer", 1.0);
    pumpGtk();
    EXPECT_FALSE(shows("Could not load more people."));
}

// The states of a list with no one in it, or of lists switched off.
struct EmptyCase {
    const char* name;
    RosterAnswer answer;
    const char* title;
    const char* body;
    bool optInButton;
};

class NetworkRosterEmptyStates : public NetworkRosterPageTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(NetworkRosterEmptyStates, ShowTheirMessage) {
    const EmptyCase& c = GetParam();
    answer(kMemberA, {c.answer});
    openPage(cityQuery);
    ASSERT_TRUE(until([&] { return page->shownPart() == "roster" && page->list() && page->list()->builtCount() > 1; }));
    ASSERT_TRUE(until([&] { return shows(c.title); })) << ::testing::PrintToString(texts(window.get()));
    EXPECT_TRUE(shows(c.body));
    EXPECT_EQ(button("network_opt_in_button") != nullptr, c.optInButton);
    EXPECT_EQ(viewtest::findAll(window.get(), "network_roster_empty").size(), c.answer.available ? 1u : 0u);
    EXPECT_EQ(showsPart("discoverable member"), c.answer.available) << "the count line only for an available list";
    EXPECT_EQ(people(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Roster, NetworkRosterEmptyStates,
    ::testing::Values(
        EmptyCase{"switched_off", {.available = false}, "People lists are not switched on yet.", "Check back soon.", false},
        EmptyCase{"empty_hidden",
                  {},
                  "No one from Ann Arbor, MI has opted in yet. Be the first.",
                  "Other verified dentists who share this will find you here. Your cases and contact details are never "
                  "shown.",
                  true},
        EmptyCase{"empty_listed",
                  {.viewerDiscoverable = true},
                  "No one else from Ann Arbor, MI has opted in yet.",
                  "You are listed here. Others appear as they opt in.",
                  false}),
    [](const ::testing::TestParamInfo<EmptyCase>& i) { return std::string(i.param.name); });

// What each row offers follows how the member stands with that person;
// the member's own row offers nothing.
TEST_F(NetworkRosterPageTest, EachRowOffersWhatTheConnectionAllows) {
    answer(kMemberA, {{.people = 5, .viewerDiscoverable = true, .viewerLast = true}});
    signIn(kMemberA);
    auto watchMe = platform::listen(*container, currentUserProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, currentUserProvider).has_value(); }));
    settleFor(std::chrono::milliseconds(200));
    // Person 0 asked A, A asked person 1, A and person 2 follow each other,
    // person 3 is no one yet; person 4 is A.
    const std::string a = kMemberA;
    auto id = [&](int n) { return a + "-classmate-" + std::to_string(n); };
    auto follow = [](std::string from, std::string to) {
        return FollowModel{.id = from + ">" + to, .followerId = from, .followingId = to, .followType = FollowKind::user};
    };
    platform::notifier(*container, currentUserControllerProvider)
        ->updateRelationships(std::vector<FollowModel>{follow(id(0), a), follow(a, id(1))},
                              std::vector<FollowModel>{follow(id(2), a)}, std::vector<FollowModel>{follow(a, id(2))});
    openPage(query, false);
    ASSERT_TRUE(until([&] { return people() == 5 && page->list()->builtCount() >= 6; }));

    auto actionOf = [&](int n) -> Gtk::Widget* {
        Gtk::Widget* row = page->list()->rowContent("person:" + std::to_string(n));
        if (!row) return nullptr;
        auto all = viewtest::findAll(row, "network-roster-action");
        return all.empty() ? nullptr : all.front();
    };
    auto onlyChild = [&](int n) -> Gtk::Widget* {
        Gtk::Widget* action = actionOf(n);
        if (!action) return nullptr;
        auto children = static_cast<Gtk::Box*>(action)->get_children();
        return children.size() == 1 ? children.front() : nullptr;
    };
    ASSERT_TRUE(until([&] { return onlyChild(0) && onlyChild(1) && onlyChild(2) && onlyChild(3); }));

    auto* accept = dynamic_cast<Gtk::Button*>(onlyChild(0));
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->get_label(), "Accept");
    EXPECT_EQ(accept->get_tooltip_text(), "Ann0 Lee asked to connect with you");

    auto* requested = dynamic_cast<Gtk::Label*>(onlyChild(1));
    ASSERT_NE(requested, nullptr);
    EXPECT_EQ(requested->get_text(), "Requested");
    EXPECT_EQ(std::string(requested->get_accessible()->get_name()), "Connection requested");

    auto* message = dynamic_cast<Gtk::Button*>(onlyChild(2));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->get_label(), "Message");
    EXPECT_EQ(message->get_tooltip_text(), "Send a private message to Ann2 Lee");

    auto* connect = dynamic_cast<Gtk::Button*>(onlyChild(3));
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(connect->get_label(), "Connect");
    EXPECT_EQ(connect->get_tooltip_text(), "Follow Ann3 Lee and ask them to connect so you can message each other");
    EXPECT_EQ(actionOf(4), nullptr) << "nothing on the member's own row";
    watchMe.close();
}

// Rows bound while the signed-in member was still loading get their action
// once the member is known.
TEST_F(NetworkRosterPageTest, RowsShownBeforeTheMemberLoadsGetTheirActionWhenItDoes) {
    answer(kMemberA, {{.people = 2, .viewerDiscoverable = true}});
    openPage(query);
    ASSERT_TRUE(until([&] { return people() == 2 && page->list()->builtCount() >= 3; }));
    auto actions = [&] { return viewtest::findAll(page, "network-roster-action").size(); };
    if (!platform::read(*container, currentUserProvider)) EXPECT_EQ(actions(), 0u) << "nothing before the member loads";
    auto watchMe = platform::listen(*container, currentUserProvider, [](auto*, auto&) {});
    ASSERT_TRUE(until([&] { return platform::read(*container, currentUserProvider).has_value(); }));
    EXPECT_TRUE(until([&] { return actions() == 2; })) << actions();
    watchMe.close();
}

// A's roster on the wire when A signs out and B signs in: B's page shows
// B's roster and nothing of A's, neither on the page left open nor on one
// opened afresh.
TEST_F(NetworkRosterPageTest, AsRosterOnTheWireIsNeverShownToB) {
    answer(kMemberA, {{.people = 4, .nextOffset = 20}});
    answer(kMemberB, {{.people = 2}});
    rosterHold.hold();
    openPage(query);
    ASSERT_TRUE(until([&] { return rosterHold.arrived() == 1; }));
    EXPECT_EQ(page->shownPart(), "loading");

    switchToB();
    rosterHold.release();
    settleFor(std::chrono::milliseconds(300));
    pumpGtk();
    ASSERT_TRUE(until([&] { return people() == 2; })) << people();
    settleFor(std::chrono::milliseconds(200));
    pumpGtk();
    EXPECT_FALSE(showsPart("Ann")) << ::testing::PrintToString(texts(window.get()));
    EXPECT_TRUE(shows("Bea0 Lee"));
    EXPECT_EQ(held(query).people.size(), 2u);

    reopenPage(query);
    ASSERT_TRUE(until([&] { return people() == 2 && page->list()->builtCount() >= 3; }));
    EXPECT_FALSE(showsPart("Ann"));
    EXPECT_TRUE(shows("Bea1 Lee"));
}

}  // namespace
}  // namespace quorvane::two_member
