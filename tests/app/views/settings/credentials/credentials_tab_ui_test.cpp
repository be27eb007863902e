// The Credentials tab in a window against a loopback backend: the expiry
// lines, what the credentials section leaves to the training slots, the
// slots' states and adds, and the loading, empty, failed and loaded states.
#include "app/views/settings/credentials/widgets/credentials_tab.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "app/providers/credentials/vault_providers.h"
#include "app/views/settings/credentials/widgets/vault_states.h"
#include "tests/app/views/settings/credentials/vault_screen_fixture.h"

namespace quorvane {
namespace {

using vaulttest::Json;

VaultCredential credential(std::string id, std::string kind, std::optional<std::string> topic = std::nullopt) {
    VaultCredential c;
    c.id = std::move(id);
    c.kind = std::move(kind);
    c.kindLabel = c.kind == "state_license" ? "State license" : "";
    c.trainingTopic = std::move(topic);
    return c;
}

TEST(CredentialListTileTest, ExpiryTextAndDetailLine) {
    VaultCredential c = credential("c1", "state_license");
    EXPECT_EQ(CredentialListTile::expiryText(c), "No expiration date");
    c.expiresOn = "2026-02-12";
    struct Case {
        ExpiryStatus status;
        std::string text;
    };
    for (const Case& k : {Case{ExpiryStatus::expired, "Expired Feb 12, 2026"},
                          Case{ExpiryStatus::expiring, "Expires Feb 12, 2026"},
                          Case{ExpiryStatus::valid, "Expires Feb 12, 2026"},
                          Case{ExpiryStatus::noExpiry, "Expires Feb 12, 2026"}}) {
        c.expiryStatus = k.status;
        EXPECT_EQ(CredentialListTile::expiryText(c), k.text) << toString(k.status);
    }
    EXPECT_EQ(CredentialListTile::detailText(c), "");
    c.name = "NC Dental License";
    c.numberMasked = "\u2022\u2022\u202234";
    EXPECT_EQ(CredentialListTile::detailText(c), "NC Dental License \u00b7 \u2022\u2022\u202234");
    c.jurisdiction = "NC";
    EXPECT_EQ(CredentialListTile::detailText(c), "NC Dental License \u00b7 NC \u00b7 \u2022\u2022\u202234");
}

TEST(TrainingStatusTileTest, SubtitleByState) {
    EXPECT_EQ(TrainingStatusTile::subtitleOf(TrainingStatus::kMissing), "Not on file");
    VaultCredential c = credential("t1", "training", "hipaa");
    EXPECT_EQ(TrainingStatusTile::subtitleOf({TrainingState::current, c}), "No expiration date");
    c.expiresOn = "2025-01-05";
    EXPECT_EQ(TrainingStatusTile::subtitleOf({TrainingState::lapsed, c}), "Expired Jan 5, 2025");
    EXPECT_EQ(TrainingStatusTile::subtitleOf({TrainingState::expiring, c}), "Expires Jan 5, 2025");
    EXPECT_EQ(TrainingStatusTile::subtitleOf({TrainingState::current, c}), "Expires Jan 5, 2025");
    const CredentialFormPreset hipaa = presetFor(trainingSlots()[3]);
    EXPECT_EQ(hipaa.kind, "training");
    EXPECT_EQ(hipaa.trainingTopic, "hipaa");
    EXPECT_EQ(hipaa.name, "HIPAA");
    EXPECT_EQ(presetFor(trainingSlots()[4]).trainingTopic, std::nullopt);
}

class CredentialsTabTest : public vaulttest::VaultScreenTest {
protected:
    CredentialsTab& open(int width = 1440) {
        makeContainer();
        CredentialsTab::Hooks hooks;
        hooks.openCredential = [this](const std::string& id) { opened.push_back(id); };
        hooks.addCredential = [this](std::optional<CredentialFormPreset> preset) { added.push_back(preset); };
        hooks.today = [] { return platform::CivilDate(2026, 3, 10); };
        tab = Gtk::make_managed<CredentialsTab>(*container, std::move(hooks));
        show(tab, width);
        settleOn([this] { return tab->shownState() != "loading"; });
        viewtest::paintFrames(*window, loop, 2);
        return *tab;
    }
    std::vector<std::string> textsOf(const std::string& name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? std::vector<std::string>{} : viewtest::labelTextsUnder(all.front());
    }

    CredentialsTab* tab = nullptr;
    std::vector<std::string> opened;
    std::vector<std::optional<CredentialFormPreset>> added;
};

TEST_F(CredentialsTabTest, NoCredentialsShowsTheEmptyStateAndFiveMissingSlots) {
    answerJson("GET /api/credentials", {{"credentials", Json::array()}});
    open();
    ASSERT_EQ(tab->shownState(), "data");
    EXPECT_TRUE(tab->list()->showsEmptyState());
    EXPECT_TRUE(shows("No credentials yet"));
    EXPECT_TRUE(shows("Add your dental license, DEA registration, CPR card and other credentials to track their "
                      "expirations."));
    EXPECT_TRUE(shows("Credentials"));
    EXPECT_TRUE(shows("Trainings"));
    for (const TrainingSlot& slot : trainingSlots()) {
        const auto texts = textsOf("credentialVault.training." + slot.id);
        EXPECT_EQ(texts, (std::vector<std::string>{slot.label, "Not on file", "Missing", "Add"})) << slot.id;
        EXPECT_EQ(viewtest::findAll(window.get(), "credentialVault.trainingOpen." + slot.id).size(), 0u);
    }
    auto adds = viewtest::findAll(window.get(), "credentialVault.trainingAdd.hipaa");
    ASSERT_EQ(adds.size(), 1u);
    static_cast<Gtk::Button*>(adds.front())->clicked();
    auto add = viewtest::findAll(window.get(), "credentialVault.addCredential");
    ASSERT_EQ(add.size(), 1u);
    static_cast<Gtk::Button*>(add.front())->clicked();
    ASSERT_EQ(added.size(), 2u);
    ASSERT_TRUE(added[0].has_value());
    EXPECT_EQ(added[0]->kind, "training");
    EXPECT_EQ(added[0]->trainingTopic, "hipaa");
    EXPECT_EQ(added[0]->name, "HIPAA");
    EXPECT_FALSE(added[1].has_value());
    viewtest::screenshotIfAsked(*window, "credentials_tab_empty_1440");
}

TEST_F(CredentialsTabTest, SlotsTakeTheirTrainingsAndTheRestIsListedInOrder) {
    Json list = Json::array();
    list.push_back({{"id", "lic"}, {"kind", "state_license"}, {"kind_label", "State license"},
                    {"name", "NC Dental License"}, {"jurisdiction", "NC"}, {"number_masked", "\u2022\u2022\u202212"},
                    {"expires_on", "2026-04-01"}, {"expiry_status", "expiring"}});
    list.push_back({{"id", "cpr"}, {"kind", "life_support"}, {"kind_label", "CPR / BLS card"},
                    {"expires_on", "2027-06-01"}, {"expiry_status", "valid"}});
    list.push_back({{"id", "bbp-old"}, {"kind", "training"}, {"training_topic", "osha_bbp"},
                    {"expires_on", "2025-01-01"}, {"expiry_status", "expired"}});
    list.push_back({{"id", "bbp-new"}, {"kind", "training"}, {"training_topic", "osha_bbp"},
                    {"expires_on", "2027-01-01"}, {"expiry_status", "valid"}});
    list.push_back({{"id", "opioid"}, {"kind", "training"}, {"kind_label", "Training"}, {"training_topic", "opioids"}});
    list.push_back({{"id", "dea"}, {"kind", "dea"}, {"kind_label", "DEA registration"},
                    {"expires_on", "2025-06-30"}, {"expiry_status", "expired"}});
    list.push_back({{"id", "valid"}, {"kind", "cdr"}, {"kind_label", "CDR"}, {"expires_on", "2029-06-30"},
                    {"expiry_status", "valid"}});
    answerJson("GET /api/credentials", {{"credentials", list}});
    open();
    ASSERT_EQ(tab->shownState(), "data");
    EXPECT_FALSE(tab->list()->showsEmptyState());
    EXPECT_FALSE(shows("No credentials yet"));
    EXPECT_EQ(tab->list()->listedIds(), (std::vector<std::string>{"lic", "opioid", "dea", "valid"}));
    EXPECT_EQ(textsOf("credentialVault.credential.lic"),
              (std::vector<std::string>{"State license", "NC Dental License \u00b7 NC \u00b7 \u2022\u2022\u202212",
                                        "Expires Apr 1, 2026"}));
    EXPECT_EQ(textsOf("credentialVault.credential.dea"),
              (std::vector<std::string>{"DEA registration", "Expired Jun 30, 2025"}));
    // A valid dated credential: the date, muted, without an icon.
    EXPECT_EQ(textsOf("credentialVault.credential.valid"),
              (std::vector<std::string>{"CDR", "Expires Jun 30, 2029"}));
    EXPECT_EQ(textsOf("credentialVault.training.osha_bbp"),
              (std::vector<std::string>{"OSHA bloodborne pathogens", "Expires Jan 1, 2027", "Current"}));
    EXPECT_EQ(textsOf("credentialVault.training.life_support"),
              (std::vector<std::string>{"CPR / BLS", "Expires Jun 1, 2027", "Current"}));
    EXPECT_EQ(textsOf("credentialVault.training.hipaa"),
              (std::vector<std::string>{"HIPAA", "Not on file", "Missing", "Add"}));
    auto cpr = viewtest::findAll(window.get(), "credentialVault.trainingOpen.life_support");
    ASSERT_EQ(cpr.size(), 1u);
    static_cast<Gtk::Button*>(cpr.front())->clicked();
    static_cast<Gtk::Button*>(viewtest::findAll(window.get(), "credentialVault.credentialOpen.dea").front())->clicked();
    EXPECT_EQ(opened, (std::vector<std::string>{"cpr", "dea"}));
    // Every control is reachable by Tab: rows are buttons named by what they say.
    auto* row = static_cast<Gtk::Button*>(cpr.front());
    EXPECT_TRUE(row->get_can_focus());
    viewtest::screenshotIfAsked(*window, "credentials_tab_1440");
}

TEST_F(CredentialsTabTest, FailureOffersRetryThatReloadsOnlyTheCredentials) {
    answerJson("GET /api/credentials", {{"error", "boom"}, {"message", "The vault is resting."}}, 500);
    open();
    ASSERT_EQ(tab->shownState(), "error");
    EXPECT_TRUE(shows("The vault is resting."));
    answerJson("GET /api/credentials", {{"credentials", Json::array()}});
    auto* state = viewtest::mappedOf<VaultErrorState>(window.get(), "vault-error-state");
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->retryButton(), nullptr);
    const std::size_t catalogReads = requests("GET", "/api/credentials/catalog").size();
    state->retryButton()->clicked();
    settleOn([this] { return tab->shownState() == "data"; });
    EXPECT_EQ(tab->shownState(), "data");
    EXPECT_TRUE(shows("No credentials yet"));
    EXPECT_EQ(requests("GET", "/api/credentials/catalog").size(), catalogReads);
}

TEST_F(CredentialsTabTest, AnUnavailableVaultShowsItsPanel) {
    answer("GET /api/credentials", {503, ""});
    open();
    ASSERT_EQ(tab->shownState(), "error");
    EXPECT_TRUE(shows("Credentials & CE are not available yet"));
}

}  // namespace
}  // namespace quorvane
