// The discovery prompt on the member's own profile in a real window, over
// the member's preferences and the real REST client against a loopback
// backend: when it shows nothing, its dismissal kept per member, and the
// opt-in with its two outcomes.
#include "tests/app/views/network/network_window_test.h"

#include <gtkmm/button.h>

#include <nlohmann/json.hpp>

#include "app/config/root/root_providers.h"
#include "app/providers/network/network_roster.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/network/network_discovery_prompt_card.h"
#include "app/views/profile/widgets/education_text.h"
#include "platform/prefs/preferences.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

UserModel promptMember(const std::string& id) {
    UserModel m;
    m.id = id;
    m.firstName = "Ana";
    m.dentalSchool = "University of Michigan School of Dentistry";
    m.city = "Ann Arbor";
    m.state = "MI";
    m.networkDiscoverable = false;
    return m;
}

class NetworkDiscoveryPromptCardTest : public NetworkWindowTest {
protected:
    void addRoutes() override {
        server.server().Patch(R"(/users/profile/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            optInHold.pass();
            std::lock_guard<std::mutex> lock(backendMutex);
            patches.push_back(req.matches[1].str() + " " + req.body);
            res.status = patchStatus;
            res.set_content(patchStatus == 200 ? R"({"networkDiscoverable":true})" : R"({"message":"no"})",
                            "application/json");
        });
        server.server().Get(R"(/users/profile/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(backendMutex);
            ++profileReads;
            res.set_content(memberJson(req.matches[1]), "application/json");
        });
    }
    void TearDown() override {
        optInHold.release();
        card = nullptr;
        NetworkWindowTest::TearDown();
    }
    void show(const UserModel& member) {
        card = Gtk::make_managed<NetworkDiscoveryPromptCard>(*container, member);
        showInWindow(*card, 600, 400);
    }
    std::shared_ptr<platform::Preferences> prefs() { return platform::read(*container, sharedPreferencesProvider); }
    bool labelled(const std::string& text) { return shown(card, text); }

    WireHold optInHold;
    int patchStatus = 200;
    int profileReads = 0;
    std::vector<std::string> patches;
    NetworkDiscoveryPromptCard* card = nullptr;
};

// When the card shows nothing.
struct PromptCase {
    const char* name;
    std::function<void(UserModel&, platform::Preferences&)> arrange;
    bool shows;
};

class NetworkDiscoveryPromptShown : public NetworkDiscoveryPromptCardTest,
                                    public ::testing::WithParamInterface<PromptCase> {};

TEST_P(NetworkDiscoveryPromptShown, FollowsTheMemberAndTheStoredDismissal) {
    signIn(kMemberA);
    UserModel member = promptMember(kMemberA);
    GetParam().arrange(member, *prefs());
    loop.runUntilIdle();
    show(member);
    EXPECT_EQ(card->showing(), GetParam().shows);
    EXPECT_EQ(viewtest::findAll(window.get(), "network_discovery_prompt").size(), GetParam().shows ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Prompt, NetworkDiscoveryPromptShown,
    ::testing::Values(
        PromptCase{"hidden_member_with_a_school", [](UserModel&, platform::Preferences&) {}, true},
        PromptCase{"already_listed", [](UserModel& m, platform::Preferences&) { m.networkDiscoverable = true; }, false},
        PromptCase{"nothing_to_be_listed_by",
                   [](UserModel& m, platform::Preferences&) {
                       m.dentalSchool.reset();
                       m.city.reset();
                       m.state.reset();
                   },
                   false},
        PromptCase{"dismissed_before",
                   [](UserModel& m, platform::Preferences& p) {
                       p.setBool(networkPromptDismissedKey(*m.id), true).ignore();
                   },
                   false},
        PromptCase{"dismissal_stored_false",
                   [](UserModel& m, platform::Preferences& p) {
                       p.setBool(networkPromptDismissedKey(*m.id), false).ignore();
                   },
                   true},
        PromptCase{"dismissal_unreadable",
                   [](UserModel& m, platform::Preferences& p) {
                       p.setString(networkPromptDismissedKey(*m.id), "yes").ignore();
                   },
                   false},
        PromptCase{"another_members_dismissal",
                   [](UserModel&, platform::Preferences& p) {
                       p.setBool(networkPromptDismissedKey("member-b"), true).ignore();
                   },
                   true},
        PromptCase{"member_without_id", [](UserModel& m, platform::Preferences&) { m.id.reset(); }, false}),
    [](const ::testing::TestParamInfo<PromptCase>& i) { return std::string(i.param.name); });

TEST_F(NetworkDiscoveryPromptCardTest, TheCardReadsItsTextsAndNamesTheRostersAsChips) {
    signIn(kMemberA);
    show(promptMember(kMemberA));
    ASSERT_TRUE(card->showing());
    EXPECT_TRUE(labelled("Let classmates and co-residents find you"));
    EXPECT_TRUE(labelled("Other verified dentists could find you in the lists behind these on your profile. Only "
                         "signed-in Quorvane members see them; your cases and contact details are never shown."));
    EXPECT_TRUE(labelled(abbreviateInstitution("University of Michigan School of Dentistry")));
    EXPECT_TRUE(labelled("Ann Arbor, MI"));
    ASSERT_NE(card->dismissButton(), nullptr);
    EXPECT_EQ(card->dismissButton()->get_tooltip_text(), "Dismiss");
    ASSERT_NE(card->optInButton(), nullptr);
    EXPECT_EQ(card->optInButton()->get_label(), "Make me discoverable");
}

TEST_F(NetworkDiscoveryPromptCardTest, DismissingHidesItAtOnceAndForThatMemberOnly) {
    signIn(kMemberA);
    show(promptMember(kMemberA));
    ASSERT_TRUE(card->showing());
    card->dismissButton()->clicked();
    EXPECT_FALSE(card->showing());
    EXPECT_TRUE(card->hidden());
    loop.runUntilIdle();
    EXPECT_EQ(prefs()->getBool(networkPromptDismissedKey(kMemberA)), true);
    show(promptMember(kMemberA));
    EXPECT_FALSE(card->showing()) << "a later visit";
    show(promptMember(kMemberB));
    EXPECT_TRUE(card->showing()) << "another member's card";
    EXPECT_TRUE(patches.empty());
}

TEST_F(NetworkDiscoveryPromptCardTest, MakeMeDiscoverableListsTheMemberAndReadsThemAgain) {
    signIn(kMemberA);
    auto watchMe = platform::listen(*container, currentUserProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, currentUserProvider).has_value(); }));
    show(promptMember(kMemberA));
    const int readsBefore = [&] {
        std::lock_guard<std::mutex> lock(backendMutex);
        return profileReads;
    }();
    optInHold.hold();
    card->optInButton()->clicked();
    ASSERT_TRUE(until([&] { return optInHold.arrived() == 1; }));
    // Busy: neither the button nor the close can be pressed.
    EXPECT_TRUE(card->busy());
    ASSERT_NE(card->optInButton(), nullptr);
    EXPECT_FALSE(card->optInButton()->get_sensitive());
    EXPECT_FALSE(card->dismissButton()->get_sensitive());
    optInHold.release();
    ASSERT_TRUE(until([&] { return !card->busy(); }));
    EXPECT_FALSE(card->showing());
    EXPECT_EQ(snackbars->currentMessage(),
              "You are now discoverable. Change this any time in Settings > Privacy & security.");
    std::lock_guard<std::mutex> lock(backendMutex);
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches.front(), std::string(kMemberA) + R"( {"networkDiscoverable":true})");
    EXPECT_GT(profileReads, readsBefore) << "the signed-in member is read again";
}

TEST_F(NetworkDiscoveryPromptCardTest, ARefusedOptInKeepsTheCardAndSaysSo) {
    patchStatus = 403;
    signIn(kMemberA);
    show(promptMember(kMemberA));
    card->optInButton()->clicked();
    ASSERT_TRUE(until([&] { return !snackbars->currentMessage().empty(); }));
    EXPECT_EQ(snackbars->currentMessage(), "Could not update your privacy setting. Try again from Settings > Privacy.");
    ASSERT_TRUE(until([&] { return !card->busy(); }));
    EXPECT_TRUE(card->showing());
    EXPECT_TRUE(card->optInButton()->get_sensitive());
}

}  // namespace
}  // namespace quorvane::two_member
