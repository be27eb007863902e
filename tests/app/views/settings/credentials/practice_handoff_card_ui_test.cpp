// The practice hand-off card: who sees it, which addresses count, the
// dismissal stored per member and surviving a restart for that member only
// (and never without one), and opening the address outside the app.
#include "app/views/settings/credentials/widgets/practice_handoff_card.h"

#include <gtkmm/scrolledwindow.h>

#include <gtkmm/button.h>

#include "app/api/grpc_remote_flags.h"
#include "app/config/root/root_providers.h"
#include "app/providers/credentials/vault_providers.h"
#include "app/views/settings/credentials/credentials_vault_page.h"
#include "app/views/settings/credentials/vault_refresh.h"
#include "app/views/settings/credentials/widgets/credentials_tab.h"
#include "app/views/settings/credentials/widgets/rule_facts_card.h"
#include "app/views/settings/credentials/widgets/sharing_card.h"
#include "app/views/shared/npi/npi_links.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "tests/app/views/settings/credentials/vault_screen_fixture.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane {
namespace {

using vaulttest::Json;

SpaceModel practice(std::optional<SpaceRole> role, SpaceType type = SpaceType::Value::privatePractice,
                    std::optional<std::string> templateId = std::nullopt, std::optional<std::string> parent = std::nullopt) {
    SpaceModel s;
    s.id = "s1";
    s.name = "Reyes Dental";
    s.type = type;
    s.templateId = std::move(templateId);
    s.parentSpaceId = std::move(parent);
    s.currentUserRole = role;
    return s;
}

TEST(PracticeHandoffRulesTest, WhoAdministersAPractice) {
    struct Case {
        const char* name;
        SpaceModel space;
        bool admin;
    };
    const Case cases[] = {
        {"owner of a top-level practice", practice(SpaceRole::Value::owner), true},
        {"admin of a top-level practice", practice(SpaceRole::Value::admin), true},
        {"plain member", practice(SpaceRole::Value::member), false},
        {"no role", practice(std::nullopt), false},
        {"owner of a child location", practice(SpaceRole::Value::owner, SpaceType::Value::privatePractice, std::nullopt,
                                               std::string("parent")),
         false},
        {"admin of a dso", practice(SpaceRole::Value::admin, SpaceType::Value::public_, std::string("dso")), true},
        {"owner by the practice template", practice(SpaceRole::Value::owner, SpaceType::Value::public_,
                                                    std::string("private_practice")),
         true},
        {"owner of a study club", practice(SpaceRole::Value::owner, SpaceType::Value::public_, std::string("study_club")),
         false},
        {"owner of a school", practice(SpaceRole::Value::owner, SpaceType::Value::dentalSchool), false},
    };
    for (const Case& c : cases) EXPECT_EQ(isPracticeAdminSpace(c.space), c.admin) << c.name;
}

TEST(PracticeHandoffRulesTest, OnlyATextHttpsAddressWithAHostCounts) {
    struct Case {
        Json value;
        std::string url;
    };
    const Case cases[] = {
        {"https://practice.example.test/setup", "https://practice.example.test/setup"},
        {"  https://practice.example.test/setup \n", "https://practice.example.test/setup"},
        {"http://practice.example.test/setup", ""},
        {"https://", ""},
        {"https:///setup", ""},
        {"not a url", ""},
        {"", ""},
        {42, ""},
        {true, ""},
        {Json::object({{"url", "https://practice.example.test"}}), ""},
        {nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(practiceHandoffUrlFrom(RemoteFlags::fromJsonObject(Json{{"pms_practice_setup_url", c.value}})), c.url)
            << c.value.dump();
    EXPECT_EQ(practiceHandoffUrlFrom(RemoteFlags()), "");
    EXPECT_EQ(practiceHandoffKey("m1"), "practice_handoff_dismissed_m1");
}

// A store that refuses every write and holds nothing.
class RefusingPreferences final : public platform::Preferences {
public:
    std::optional<platform::PreferenceValue> get(const std::string&) const override { return std::nullopt; }
    bool containsKey(const std::string&) const override { return false; }
    std::vector<std::string> getKeys() const override { return {}; }
    platform::Future<bool> set(const std::string&, platform::PreferenceValue) override {
        ++writes;
        return platform::makeReadyFuture(false);
    }
    platform::Future<bool> remove(const std::string&) override { return platform::makeReadyFuture(false); }
    platform::Future<bool> removeByPrefix(const std::string&) override { return platform::makeReadyFuture(false); }
    platform::Future<bool> clear() override { return platform::makeReadyFuture(false); }
    platform::Future<bool> reload() override { return platform::makeReadyFuture(false); }
    int writes = 0;
};

class PracticeHandoffCardTest : public vaulttest::VaultScreenTest {
protected:
    void start(std::optional<std::string> member, bool admin = true,
               std::shared_ptr<platform::Preferences> store = nullptr) {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(store ? store : prefs));
        o.overrides.push_back(currentUserIdProvider.overrideWith(
            [member](platform::Ref) -> std::optional<std::string> { return member; }));
        o.overrides.push_back(practiceHandoffUrlProvider.overrideWith([this](platform::Ref) { return url; }));
        o.overrides.push_back(isPracticeAdminProvider.overrideWithValue(admin));
        o.overrides.push_back(externalUrlLauncherProvider.overrideWithValue(ExternalUrlLauncher{
            {}, [this](const std::string& address) {
                launched.push_back(address);
                return platform::makeReadyFuture(launchWorks);
            }}));
        window.reset();
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    PracticeHandoffCard& open(std::optional<SpaceModel> space = std::nullopt) {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        card = Gtk::make_managed<PracticeHandoffCard>(*container, std::move(space));
        column->pack_start(*card, Gtk::PACK_SHRINK);
        show(column, 900, 400);
        viewtest::settle(loop);
        return *card;
    }
    bool dismissedNow() { return platform::read(*container, practiceHandoffDismissedProvider); }

    std::shared_ptr<testing::MemoryPreferences> prefs = std::make_shared<testing::MemoryPreferences>();
    std::string url = "https://practice.example.test/setup";
    bool launchWorks = true;
    std::vector<std::string> launched;
    PracticeHandoffCard* card = nullptr;
};

TEST_F(PracticeHandoffCardTest, AnAdminSeesItUntilDismissedAndTheDismissalIsHers) {
    start(std::string("dana"));
    open();
    ASSERT_TRUE(card->showsCard());
    EXPECT_TRUE(shows("Running a practice?"));
    EXPECT_TRUE(shows("Set up OSHA, infection control and HIPAA training for your team in the practice compliance app. "
                      "Your own certificates stay here in Quorvane."));
    viewtest::screenshotIfAsked(*window, "practice_handoff_900");
    auto close = viewtest::findAll(window.get(), "credentialVault.practiceHandoffDismiss");
    ASSERT_EQ(close.size(), 1u);
    static_cast<Gtk::Button*>(close.front())->clicked();
    viewtest::settle(loop);
    EXPECT_FALSE(card->showsCard());
    EXPECT_EQ(prefs->getBool("practice_handoff_dismissed_dana"), true);
    // A restart: still dismissed for her, not for Grace.
    start(std::string("dana"));
    open();
    EXPECT_FALSE(card->showsCard());
    start(std::string("grace"));
    open();
    EXPECT_TRUE(card->showsCard());
    EXPECT_FALSE(dismissedNow());
}

TEST_F(PracticeHandoffCardTest, ADismissalThatCouldNotBeStoredHidesTheCardForTheRestOfTheRun) {
    auto refusing = std::make_shared<RefusingPreferences>();
    start(std::string("dana"), true, refusing);
    open();
    ASSERT_TRUE(card->showsCard());
    card->dismiss();
    viewtest::settle(loop);
    EXPECT_FALSE(card->showsCard());
    EXPECT_EQ(refusing->writes, 1);
    // The page goes and comes back within the run: still hidden.
    window.reset();
    viewtest::settle(loop);
    loop.runUntilIdle();
    open();
    EXPECT_FALSE(card->showsCard());
}

TEST_F(PracticeHandoffCardTest, WithoutAMemberNothingIsReadOrStored) {
    prefs->setBool("practice_handoff_dismissed_", false).ignore();
    start(std::nullopt);
    open();
    EXPECT_FALSE(card->showsCard());
    EXPECT_TRUE(dismissedNow());
    platform::notifier(*container, practiceHandoffDismissedProvider)->dismiss();
    viewtest::settle(loop);
    EXPECT_EQ(prefs->getKeys(), std::vector<std::string>{"practice_handoff_dismissed_"});
    EXPECT_EQ(prefs->getBool("practice_handoff_dismissed_"), false);
}

TEST_F(PracticeHandoffCardTest, HiddenWithoutAnAddressOrForSomeoneWhoRunsNoPractice) {
    url = "";
    start(std::string("dana"));
    open();
    EXPECT_FALSE(card->showsCard());
    url = "https://practice.example.test/setup";
    start(std::string("marcus"), false);
    open();
    EXPECT_FALSE(card->showsCard());
    // On a space's page the space decides.
    open(practice(SpaceRole::Value::owner));
    EXPECT_TRUE(card->showsCard());
    open(practice(SpaceRole::Value::member));
    EXPECT_FALSE(card->showsCard());
}

TEST_F(PracticeHandoffCardTest, OpensTheAddressOutsideTheAppAndSaysWhenItCannot) {
    start(std::string("dana"));
    open();
    auto go = viewtest::findAll(window.get(), "credentialVault.practiceHandoffOpen");
    ASSERT_EQ(go.size(), 1u);
    static_cast<Gtk::Button*>(go.front())->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(launched, std::vector<std::string>{"https://practice.example.test/setup"});
    EXPECT_EQ(card->lastNotice(), "");
    launchWorks = false;
    card->open();
    viewtest::settle(loop);
    EXPECT_EQ(card->lastNotice(), "Could not open the link.");
}

// The whole page as the wiring fills it, at the two widths a person looks at.
TEST_F(PracticeHandoffCardTest, ThePageWithItsCardsAndTheCredentialsTabAtTwoWidths) {
    answer("GET /api/credentials/catalog", {200, R"({"kinds": [{"id": "state_license", "label": "State license"}]})"});
    answerJson("GET /api/credentials",
               {{"credentials",
                 Json::array({{{"id", "lic"}, {"kind", "state_license"}, {"kind_label", "State license"},
                               {"name", "NC Dental License"}, {"jurisdiction", "NC"},
                               {"number_masked", "\u2022\u2022\u202245"}, {"expires_on", "2026-04-01"},
                               {"expiry_status", "expiring"}},
                              {{"id", "dea"}, {"kind", "dea"}, {"kind_label", "DEA registration"},
                               {"expires_on", "2025-06-30"}, {"expiry_status", "expired"}},
                              {{"id", "cpr"}, {"kind", "life_support"}, {"expires_on", "2027-06-01"}}})}});
    answerJson("GET /api/credentials/profile", {{"profile", {{"primary_jurisdiction", "NC"}, {"faculty_status", "none"}}}});
    answerJson("GET /api/credentials/sharing",
               {{"consents", Json::array({{{"space_id", "s9"}, {"space_name", "Bright Smiles Aurora"}}})}});
    answerJson("GET /api/credentials/readiness", {{"jurisdiction", "NC"}});
    for (int width : {1440, 900}) {
        start(std::string("dana"));
        SpaceModel own;
        own.id = "s1";
        own.name = "Reyes Dental";
        // The page's own container: its session values and this test's backend.
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(prefs));
        o.overrides.push_back(currentUserIdProvider.overrideWith(
            [](platform::Ref) -> std::optional<std::string> { return std::string("dana"); }));
        o.overrides.push_back(practiceHandoffUrlProvider.overrideWith([this](platform::Ref) { return url; }));
        o.overrides.push_back(isPracticeAdminProvider.overrideWithValue(true));
        o.overrides.push_back(credentialPracticeSpacesProvider.overrideWithValue(std::vector<SpaceModel>{own}));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        CredentialsVaultHooks hooks;
        hooks.canPop = [] { return true; };
        hooks.currentYear = [] { return 2026; };
        hooks.slots.credentialsTab = [](platform::ProviderContainer& c) -> Gtk::Widget* {
            CredentialsTab::Hooks tab;
            tab.today = [] { return platform::CivilDate(2026, 3, 10); };
            return Gtk::make_managed<CredentialsTab>(c, std::move(tab));
        };
        hooks.slots.practiceHandoff = [](platform::ProviderContainer& c) -> Gtk::Widget* {
            return Gtk::make_managed<PracticeHandoffCard>(c);
        };
        hooks.slots.ruleFacts = [](platform::ProviderContainer& c) -> Gtk::Widget* {
            return Gtk::make_managed<RuleFactsCard>(c);
        };
        hooks.slots.sharing = [](platform::ProviderContainer& c) -> Gtk::Widget* {
            return Gtk::make_managed<SharingCard>(c);
        };
        auto* page = Gtk::make_managed<CredentialsVaultPage>(*container, false, std::move(hooks));
        show(page, width, 900);
        settleOn([&] { return page->shownState() == "tabs" && shows("Sharing with practices") && shows("About you"); });
        settleOn([&] { return shows("Reyes Dental") && shows("Running a practice?"); });
        viewtest::paintFrames(*window, loop, 3);
        EXPECT_TRUE(shows("Running a practice?")) << width;
        EXPECT_TRUE(shows("Do you prescribe controlled substances?")) << width;
        EXPECT_TRUE(shows("Bright Smiles Aurora")) << width;
        viewtest::screenshotIfAsked(*window, "vault_overview_" + std::to_string(width));
        page->selectTab(1);
        settleOn([&] { return shows("NC Dental License \u00b7 NC \u00b7 \u2022\u2022\u202245"); });
        viewtest::paintFrames(*window, loop, 3);
        EXPECT_TRUE(shows("OSHA bloodborne pathogens")) << width;
        viewtest::screenshotIfAsked(*window, "vault_credentials_tab_" + std::to_string(width));
    }
}

}  // namespace
}  // namespace quorvane
