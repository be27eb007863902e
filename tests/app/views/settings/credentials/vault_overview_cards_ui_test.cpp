// The overview's "About you" and "Sharing with practices" cards in a window
// against a loopback backend: autosave with its status, a refused save put
// back and retried from its snackbar; the sharing rows, their switches and
// what a refused or failed load leaves.
#include <gtkmm/comboboxtext.h>
#include <gtkmm/switch.h>

#include "app/providers/credentials/vault_providers.h"
#include "app/views/settings/credentials/vault_refresh.h"
#include "app/views/settings/credentials/widgets/rule_facts_card.h"
#include "app/views/settings/credentials/widgets/sharing_card.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/settings/credentials/vault_screen_fixture.h"

namespace quorvane {
namespace {

using vaulttest::Json;

TEST(RuleFactsRulesTest, KeysAndChanges) {
    CredentialRuleProfile p;
    EXPECT_EQ(prescribesKey(p, 0), "prescribes-null-0");
    p.prescribesControlled = false;
    EXPECT_EQ(prescribesKey(p, 2), "prescribes-false-2");
    EXPECT_EQ(facultyKey(p, 1), "faculty-none-1");
    p.firstLicensedOn = "2001-06-01";
    const auto yes = withPrescribes(p, "yes");
    EXPECT_EQ(yes.prescribesControlled, true);
    EXPECT_EQ(yes.firstLicensedOn, "2001-06-01");
    EXPECT_EQ(withPrescribes(yes, "unanswered").prescribesControlled, std::nullopt);
    EXPECT_EQ(withPrescribes(yes, "no").prescribesControlled, false);
    EXPECT_EQ(withFaculty(p, std::string("part_time_20")).facultyStatus, "part_time_20");
    EXPECT_EQ(withFaculty(p, std::nullopt).facultyStatus, "none");
}

TEST(SharingRowsTest, PracticesThenLeftConsents) {
    SpaceModel a;
    a.id = "s1";
    a.name = "Reyes Dental";
    SpaceModel b;
    b.id = "s2";
    b.name = "Harbor Family Dental";
    const std::vector<SharingConsent> consents{{"s2", std::string("Old name")}, {"s9", std::string("Left Dental")},
                                               {"s8", std::nullopt}, {"s7", std::string("")}};
    EXPECT_EQ(sharingRows({a, b}, consents),
              (std::vector<std::pair<std::string, std::string>>{
                  {"s1", "Reyes Dental"}, {"s2", "Harbor Family Dental"}, {"s9", "Left Dental"}, {"s8", "Practice"},
                  {"s7", "Practice"}}));
    EXPECT_TRUE(sharingRows({}, {}).empty());
}

class OverviewCardsTest : public vaulttest::VaultScreenTest {
protected:
    void SetUp() override {
        VaultScreenTest::SetUp();
        answerJson("GET /api/credentials/profile",
                   {{"profile",
                     {{"primary_jurisdiction", "NC"}, {"prescribes_controlled", true}, {"faculty_status", "adjunct"},
                      {"first_licensed_on", "2001-06-01"}}}});
        answerJson("PUT /api/credentials/profile", {{"profile", {{"primary_jurisdiction", "NC"}}}});
        answerJson("GET /api/credentials/sharing", {{"consents", Json::array({{{"space_id", "s9"}, {"space_name", "Left Dental"}}})}});
        answerJson("PUT /api/credentials/sharing/s1", {{"sharing", {{"space_id", "s1"}, {"share", true}}}});
    }
    template <class W>
    W& open(std::function<W*()> make) {
        SpaceModel practice;
        practice.id = "s1";
        practice.name = "Reyes Dental";
        makeContainer({credentialPracticeSpacesProvider.overrideWith(
            [this, practice](platform::Ref) -> platform::Future<std::vector<SpaceModel>> {
                if (practicesFail) return platform::makeFailedFuture<std::vector<SpaceModel>>(std::runtime_error("offline"));
                if (noPractices) return platform::makeReadyFuture(std::vector<SpaceModel>{});
                return platform::makeReadyFuture(std::vector<SpaceModel>{practice});
            })});
        W* card = make();
        auto* snacks = Gtk::make_managed<platform::SnackbarHost>();
        snacks->add(*card);
        show(snacks);
        host = snacks;
        viewtest::settle(loop);
        return *card;
    }
    RuleFactsCard& openFacts() {
        return open<RuleFactsCard>([this] { return Gtk::make_managed<RuleFactsCard>(*container); });
    }
    SharingCard& openSharing() {
        return open<SharingCard>([this] { return Gtk::make_managed<SharingCard>(*container); });
    }
    bool practicesFail = false;
    bool noPractices = false;
    platform::SnackbarHost* host = nullptr;
};

TEST_F(OverviewCardsTest, AChangeSavesTheWholeProfileAndSaysSaved) {
    auto& card = openFacts();
    settleOn([&] { return card.prescribesChoice() != nullptr; });
    ASSERT_NE(card.prescribesChoice(), nullptr);
    EXPECT_EQ(card.prescribesChoice()->get_name(), "prescribes-true-0");
    // An unknown faculty status shows as not faculty.
    EXPECT_EQ(card.facultyChoice()->get_active_id(), "none");
    EXPECT_EQ(card.statusText(), "");
    card.prescribesChoice()->set_active_id("unanswered");
    viewtest::settle(loop);
    settleOn([&] { return card.saveState() == RuleFactsSaveState::saved; });
    EXPECT_EQ(card.statusText(), "Saved");
    EXPECT_TRUE(shows("Saved"));
    const auto puts = requests("PUT", "/api/credentials/profile");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].json(), Json::parse(R"({"primary_jurisdiction": "NC", "prescribes_controlled": null,
                                              "faculty_status": "adjunct", "first_licensed_on": "2001-06-01"})"));
    // The profile and the readiness load again.
    EXPECT_GE(requests("GET", "/api/credentials/profile").size(), 2u);
    viewtest::screenshotIfAsked(*window, "rule_facts_saved");
}

TEST_F(OverviewCardsTest, ARefusedSavePutsTheAnswerBackAndRetrySendsItAgain) {
    answerJson("PUT /api/credentials/profile", {{"error", "x"}, {"message", "The rules are resting."}}, 500);
    auto& card = openFacts();
    settleOn([&] { return card.facultyChoice() != nullptr; });
    card.facultyChoice()->set_active_id("full_time");
    viewtest::settle(loop);
    settleOn([&] { return card.saveState() == RuleFactsSaveState::failed; });
    EXPECT_EQ(card.statusText(), "Not saved");
    EXPECT_EQ(card.revision(), 1);
    ASSERT_NE(card.facultyChoice(), nullptr);
    EXPECT_EQ(card.facultyChoice()->get_active_id(), "none");
    EXPECT_EQ(card.facultyChoice()->get_name(), "faculty-adjunct-1");
    EXPECT_EQ(host->currentMessage(), "Could not save. The rules are resting.");
    // It stays until acted on.
    loop.advance(std::chrono::seconds(30));
    viewtest::settle(loop);
    EXPECT_EQ(host->currentMessage(), "Could not save. The rules are resting.");
    answerJson("PUT /api/credentials/profile", {{"profile", {{"primary_jurisdiction", "NC"}}}});
    Gtk::Button* retry = buttonLabelled("Retry");
    ASSERT_NE(retry, nullptr);
    retry->clicked();
    settleOn([&] { return card.saveState() == RuleFactsSaveState::saved; });
    EXPECT_EQ(card.statusText(), "Saved");
    const auto puts = requests("PUT", "/api/credentials/profile");
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_EQ(puts[0].body, puts[1].body);
    EXPECT_EQ(puts[1].json()["faculty_status"], "full_time");
}

TEST_F(OverviewCardsTest, RowsForPracticesThenLeftConsentsAndAGrantedSwitch) {
    auto& card = openSharing();
    settleOn([&] { return card.switchFor("s1") != nullptr; });
    ASSERT_NE(card.switchFor("s1"), nullptr);
    ASSERT_NE(card.switchFor("s9"), nullptr);
    EXPECT_FALSE(card.switchFor("s1")->get_active());
    EXPECT_TRUE(card.switchFor("s9")->get_active());
    EXPECT_TRUE(shows("Not shared"));
    EXPECT_TRUE(shows("Sharing expiration dates"));
    EXPECT_TRUE(shows("Left Dental"));
    answerJson("GET /api/credentials/sharing",
               {{"consents", Json::array({{{"space_id", "s9"}, {"space_name", "Left Dental"}},
                                          {{"space_id", "s1"}, {"space_name", "Reyes Dental"}}})}});
    card.switchFor("s1")->set_active(true);
    viewtest::settle(loop);
    settleOn([&] { return !card.sending("s1") && card.switchFor("s1") && card.switchFor("s1")->get_active(); });
    const auto puts = requests("PUT", "/api/credentials/sharing/s1");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].json(), Json::parse(R"({"share": true})"));
    EXPECT_TRUE(card.switchFor("s1")->get_active());
    viewtest::screenshotIfAsked(*window, "sharing_card");
}

TEST_F(OverviewCardsTest, ARefusedChangeKeepsTheSwitchAsLoaded) {
    answerJson("PUT /api/credentials/sharing/s1", {{"error", "forbidden"}, {"message", "Not your practice."}}, 403);
    auto& card = openSharing();
    settleOn([&] { return card.switchFor("s1") != nullptr; });
    card.switchFor("s1")->set_active(true);
    viewtest::settle(loop);
    settleOn([&] { return !card.lastNotice().empty(); });
    EXPECT_EQ(card.lastNotice(), "Not your practice.");
    settleOn([&] { return card.switchFor("s1") && !card.sending("s1"); });
    EXPECT_FALSE(card.switchFor("s1")->get_active());
    EXPECT_TRUE(card.switchFor("s1")->get_sensitive());
}

TEST_F(OverviewCardsTest, FailedConsentsDisableEverySwitchAndOfferRetry) {
    answerJson("GET /api/credentials/sharing", {{"error", "x"}, {"message", "no"}}, 500);
    auto& card = openSharing();
    settleOn([&] { return shows("Could not load your current sharing settings."); });
    EXPECT_TRUE(shows("Could not load your current sharing settings."));
    ASSERT_NE(card.switchFor("s1"), nullptr);
    EXPECT_FALSE(card.switchFor("s1")->get_sensitive());
    EXPECT_FALSE(shows("Not shared"));
    EXPECT_EQ(viewtest::findAll(window.get(), "credentialVault.sharingRetry").size(), 1u);
}

TEST_F(OverviewCardsTest, NoPracticeAndNoConsentInvitesToJoinOne) {
    answerJson("GET /api/credentials/sharing", {{"consents", Json::array()}});
    noPractices = true;
    openSharing();
    settleOn([&] { return shows("You are not in a practice yet."); });
    EXPECT_TRUE(shows("You are not in a practice yet. Once you join one, you can choose to share your expiration dates "
                      "with its admins here."));
    EXPECT_TRUE(viewtest::findAll(window.get(), "credentialVault.sharingRetry").empty());
}

TEST_F(OverviewCardsTest, FailedPracticesWithoutRowsOfferRetry) {
    answerJson("GET /api/credentials/sharing", {{"consents", Json::array()}});
    practicesFail = true;
    auto& card = openSharing();
    settleOn([&] { return shows("Could not load your practices."); });
    EXPECT_TRUE(shows("Could not load your practices."));
    EXPECT_EQ(card.switchFor("s1"), nullptr);
    practicesFail = false;
    auto retry = viewtest::findAll(window.get(), "credentialVault.sharingRetry");
    ASSERT_EQ(retry.size(), 1u);
    static_cast<Gtk::Button*>(retry.front())->clicked();
    settleOn([&] { return card.switchFor("s1") != nullptr; });
    EXPECT_NE(card.switchFor("s1"), nullptr);
}

}  // namespace
}  // namespace quorvane
