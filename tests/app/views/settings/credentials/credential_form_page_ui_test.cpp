// The credential form: its starting values, the kind-change rule and the
// bodies it sends as tables; then the page in a window against a loopback
// backend: the default issuer once, a missing type, scan-to-fill, saving and
// a refused save.
#include "app/views/settings/credentials/credential_form_page.h"

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>

#include "app/providers/credentials/vault_providers.h"
#include "tests/app/views/settings/credentials/vault_screen_fixture.h"

namespace quorvane {
namespace {

using vaulttest::Json;

VaultCatalog catalog() {
    return VaultCatalog::fromJson(Json::parse(R"({
        "kinds": [
            {"id": "state_license", "label": "State license", "default_issuer": "NC State Board of Dental Examiners"},
            {"id": "dea", "label": "DEA registration", "default_issuer": "DEA"},
            {"id": "training", "label": "Training"},
            {"id": "life_support", "label": "CPR / BLS card", "extra_date_field": "recert_due_on",
             "extra_date_label": "Recertify by"},
            {"id": "malpractice", "label": "Malpractice", "expires": false},
            {"id": "practice_permit", "label": "Practice permit", "org_level": true}
        ],
        "training_topics": [{"id": "osha_bbp", "label": "OSHA bloodborne pathogens"}, {"id": "hipaa", "label": "HIPAA"}],
        "jurisdictions": ["NC", "SC"]
    })"));
}

VaultCredential edited() {
    VaultCredential c;
    c.id = "c1";
    c.kind = "training";
    c.trainingTopic = "hipaa";
    c.name = "HIPAA 2025";
    c.issuer = "Acme";
    c.jurisdiction = "VA";
    c.expiresOn = "2027-01-01";
    c.status = "retired";
    c.documentId = "d1";
    c.numberMasked = "\u2022\u2022\u202234";
    c.recertDueOn = "2026-12-01";
    return c;
}

TEST(CredentialFormRulesTest, StartingValues) {
    const auto fromEdit = initialCredentialForm(edited(), std::nullopt, std::nullopt);
    EXPECT_EQ(fromEdit.name, "HIPAA 2025");
    EXPECT_EQ(fromEdit.kind, "training");
    EXPECT_EQ(fromEdit.jurisdiction, "VA");
    EXPECT_EQ(fromEdit.status, "active");  // an unknown status starts as active
    EXPECT_EQ(fromEdit.number, "");
    EXPECT_EQ(fromEdit.extraDate, "2026-12-01");
    EXPECT_EQ(fromEdit.documentId, "d1");
    EXPECT_EQ(fromEdit.documentLabel, std::nullopt);
    const auto fromPreset =
        initialCredentialForm(std::nullopt, CredentialFormPreset{"training", std::string("hipaa"), "HIPAA"}, "dea");
    EXPECT_EQ(fromPreset.kind, "training");
    EXPECT_EQ(fromPreset.trainingTopic, "hipaa");
    EXPECT_EQ(fromPreset.name, "HIPAA");
    EXPECT_EQ(fromPreset.jurisdiction, "NC");
    EXPECT_EQ(initialCredentialForm(std::nullopt, std::nullopt, std::string("dea")).kind, "dea");
}

TEST(CredentialFormRulesTest, OptionsAndTheKindChange) {
    const VaultCatalog c = catalog();
    std::vector<std::string> ids;
    for (const auto& k : credentialTypeOptions(c, std::string("practice_permit"))) ids.push_back(k.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"state_license", "dea", "training", "life_support", "malpractice",
                                             "practice_permit"}));
    EXPECT_EQ(credentialTypeOptions(c, std::string("dea")).size(), 5u);
    EXPECT_EQ(credentialJurisdictionOptions(c, "VA"), (std::vector<std::string>{"NC", "SC", "VA"}));
    EXPECT_EQ(credentialJurisdictionOptions(VaultCatalog{}, "NC"), (std::vector<std::string>{"NC"}));
    EXPECT_EQ(credentialJurisdictionOptions(VaultCatalog{}, "SC"), (std::vector<std::string>{"NC", "SC"}));

    struct Case {
        const char* name;
        std::string issuerBefore;
        std::optional<std::string> from;
        std::string to;
        std::string issuerAfter;
    };
    const Case cases[] = {
        {"empty issuer takes the default", "", "training", "dea", "DEA"},
        {"old default is replaced", "NC State Board of Dental Examiners", "state_license", "dea", "DEA"},
        {"old default with spaces is replaced", " NC State Board of Dental Examiners ", "state_license", "dea", "DEA"},
        {"typed issuer stays", "My board", "state_license", "dea", "My board"},
        {"no default leaves it", "NC State Board of Dental Examiners", "state_license", "training",
         "NC State Board of Dental Examiners"},
    };
    for (const Case& k : cases) {
        CredentialFormValues v;
        v.kind = k.from;
        v.issuer = k.issuerBefore;
        applyCredentialKind(v, c, k.to, std::nullopt);
        EXPECT_EQ(v.issuer, k.issuerAfter) << k.name;
        EXPECT_EQ(v.kind, k.to) << k.name;
    }
    CredentialFormValues v = initialCredentialForm(edited(), std::nullopt, std::nullopt);
    applyCredentialKind(v, c, std::string("malpractice"), edited());
    EXPECT_EQ(v.expiresOn, std::nullopt);
    EXPECT_EQ(v.trainingTopic, std::nullopt);
    EXPECT_EQ(v.extraDate, std::nullopt);
    applyCredentialKind(v, c, std::string("life_support"), edited());
    EXPECT_EQ(v.extraDate, "2026-12-01");
    CredentialFormValues fresh;
    fresh.expiresOn = "2030-01-01";
    applyCredentialKind(fresh, c, std::string("life_support"), std::nullopt);
    EXPECT_EQ(fresh.extraDate, std::nullopt);
    EXPECT_EQ(fresh.expiresOn, "2030-01-01");
}

TEST(CredentialFormRulesTest, TheBodies) {
    const VaultCatalog c = catalog();
    CredentialFormValues create;
    create.kind = "state_license";
    create.name = "  NC Dental License ";
    EXPECT_EQ(credentialFormBody(create, c, std::nullopt),
              Json::parse(R"({"kind": "state_license", "name": "NC Dental License", "jurisdiction": "NC",
                              "status": "active"})"));
    create.number = "  DDS-1234 ";
    create.documentId = "d9";
    create.expiresOn = "2027-01-31";
    EXPECT_EQ(credentialFormBody(create, c, std::nullopt),
              Json::parse(R"({"kind": "state_license", "name": "NC Dental License", "jurisdiction": "NC",
                              "expires_on": "2027-01-31", "status": "active", "document_id": "d9",
                              "verification_source": "document", "number": "DDS-1234"})"));
    create.kind = "malpractice";
    EXPECT_FALSE(credentialFormBody(create, c, std::nullopt).contains("expires_on"));

    CredentialFormValues edit = initialCredentialForm(edited(), std::nullopt, std::nullopt);
    edit.issuer = "   ";
    const Json same = credentialFormBody(edit, c, edited());
    EXPECT_TRUE(same["issuer"].is_null());
    EXPECT_FALSE(same.contains("number"));
    EXPECT_FALSE(same.contains("verification_source"));
    EXPECT_EQ(same["training_topic"], "hipaa");
    EXPECT_EQ(same["document_id"], "d1");
    // A training turned into another kind loses its topic; a kind without
    // an expiry clears it.
    applyCredentialKind(edit, c, std::string("malpractice"), edited());
    const Json changed = credentialFormBody(edit, c, edited());
    ASSERT_TRUE(changed.contains("training_topic"));
    EXPECT_TRUE(changed["training_topic"].is_null());
    ASSERT_TRUE(changed.contains("expires_on"));
    EXPECT_TRUE(changed["expires_on"].is_null());
    edit.documentId = "d2";
    EXPECT_EQ(credentialFormBody(edit, c, edited())["verification_source"], "document");
    edit.documentId.reset();
    EXPECT_TRUE(credentialFormBody(edit, c, edited())["document_id"].is_null());
    applyCredentialKind(edit, c, std::string("life_support"), edited());
    EXPECT_EQ(credentialFormBody(edit, c, edited())["recert_due_on"], "2026-12-01");
    // The order the backend reads them in.
    std::vector<std::string> keys;
    for (auto it = changed.begin(); it != changed.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"kind", "name", "issuer", "jurisdiction", "training_topic", "issued_on",
                                              "expires_on", "status", "document_id"}));
}

const char* kCatalogJson = R"({
    "kinds": [
        {"id": "state_license", "label": "State license", "default_issuer": "NC State Board of Dental Examiners"},
        {"id": "dea", "label": "DEA registration", "default_issuer": "DEA"},
        {"id": "training", "label": "Training"},
        {"id": "life_support", "label": "CPR / BLS card"},
        {"id": "malpractice", "label": "Malpractice", "expires": false}
    ],
    "training_topics": [{"id": "osha_bbp", "label": "OSHA bloodborne pathogens"}, {"id": "hipaa", "label": "HIPAA"}]
})";

class CredentialFormPageTest : public vaulttest::VaultScreenTest {
protected:
    void SetUp() override {
        VaultScreenTest::SetUp();
        answer("GET /api/credentials/catalog", {200, kCatalogJson});
        answerJson("POST /api/credentials", {{"id", "new1"}, {"kind", "state_license"}});
        answerJson("PATCH /api/credentials/c1", {{"id", "c1"}, {"kind", "training"}});
        answerJson("GET /api/credentials", {{"credentials", Json::array()}});
    }
    CredentialFormPage& open(std::optional<VaultCredential> editing, std::optional<CredentialFormPreset> preset,
                             std::optional<std::string> kind, int width = 1440) {
        makeContainer();
        CredentialFormPage::Hooks hooks;
        hooks.pop = [this](bool saved) { pops.push_back(saved); };
        hooks.upload = [this](Gtk::Widget&, const std::string& title, const std::string& heading) {
            uploads.emplace_back(title, heading);
            return platform::makeReadyFuture(nextDocument);
        };
        page = Gtk::make_managed<CredentialFormPage>(*container, std::move(editing), std::move(preset),
                                                     std::move(kind), std::move(hooks));
        show(page, width);
        settleOn([this] { return page->shownState() == "form"; });
        viewtest::paintFrames(*window, loop, 2);
        return *page;
    }
    void choose(Gtk::ComboBoxText* combo, const std::string& id) {
        ASSERT_NE(combo, nullptr);
        combo->set_active_id(id);
        viewtest::settle(loop);
    }

    CredentialFormPage* page = nullptr;
    std::vector<bool> pops;
    std::vector<std::pair<std::string, std::string>> uploads;
    std::optional<VaultDocument> nextDocument = VaultDocument{"doc7", std::string("bls.pdf")};
};

TEST_F(CredentialFormPageTest, DefaultIssuerOnceThenTheKindChangeRule) {
    open(std::nullopt, std::nullopt, std::string("state_license"));
    EXPECT_TRUE(shows("Add credential"));
    EXPECT_EQ(page->issuerEntry().get_text(), "NC State Board of Dental Examiners");
    EXPECT_EQ(page->scanButton(), nullptr);  // only for trainings and CPR cards
    choose(page->typeChoice(), "dea");
    EXPECT_EQ(page->issuerEntry().get_text(), "DEA");
    page->issuerEntry().set_text("My own issuer");
    choose(page->typeChoice(), "state_license");
    EXPECT_EQ(page->issuerEntry().get_text(), "My own issuer");
    choose(page->typeChoice(), "malpractice");
    EXPECT_FALSE(page->showsExpiry());
    choose(page->typeChoice(), "training");
    EXPECT_NE(page->topicChoice(), nullptr);
    EXPECT_NE(page->scanButton(), nullptr);
    EXPECT_TRUE(page->numberEntry().get_input_hints() & Gtk::INPUT_HINT_NO_SPELLCHECK);
}

TEST_F(CredentialFormPageTest, AnUnknownKindLeavesTheTypeEmptyAndSavingAsksForOne) {
    open(std::nullopt, std::nullopt, std::string("spaceship_license"));
    EXPECT_EQ(page->values().kind, std::nullopt);
    ASSERT_NE(page->saveButton(), nullptr);
    page->saveButton()->clicked();
    viewtest::settle(loop);
    EXPECT_TRUE(shows("Choose a type"));
    EXPECT_TRUE(requests("POST", "/api/credentials").empty());
    EXPECT_TRUE(pops.empty());
}

TEST_F(CredentialFormPageTest, CreatingSendsNoNullsAndPopsWithTrue) {
    open(std::nullopt, std::nullopt, std::string("dea"));
    page->issuerEntry().set_text("");
    page->nameEntry().set_text("DEA registration");
    page->numberEntry().set_text("   ");
    page->saveButton()->clicked();
    settleOn([this] { return !pops.empty(); });
    ASSERT_EQ(pops, std::vector<bool>{true});
    const auto posts = requests("POST", "/api/credentials");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].json(), Json::parse(R"({"kind": "dea", "name": "DEA registration", "jurisdiction": "NC",
                                               "status": "active"})"));
}

TEST_F(CredentialFormPageTest, EditingSendsTheEmptiedIssuerAsNullAndKeepsTheNumber) {
    open(edited(), std::nullopt, std::nullopt);
    EXPECT_TRUE(shows("Edit credential"));
    EXPECT_TRUE(shows("Currently \u2022\u2022\u202234. Leave blank to keep it."));
    EXPECT_EQ(page->numberEntry().get_text(), "");
    page->issuerEntry().set_text("");
    page->saveButton()->clicked();
    settleOn([this] { return !pops.empty(); });
    const auto patches = requests("PATCH", "/api/credentials/c1");
    ASSERT_EQ(patches.size(), 1u);
    const Json body = patches[0].json();
    EXPECT_TRUE(body["issuer"].is_null());
    EXPECT_FALSE(body.contains("number"));
    EXPECT_EQ(body["jurisdiction"], "VA");
}

TEST_F(CredentialFormPageTest, ARefusedSaveShowsTheMessageAndKeepsTheInput) {
    answerJson("POST /api/credentials", {{"error", "invalid"}, {"message", "Name is too long."}}, 422);
    open(std::nullopt, std::nullopt, std::string("dea"));
    page->nameEntry().set_text("A name");
    page->saveButton()->clicked();
    settleOn([this] { return page->saveError().has_value(); });
    EXPECT_EQ(page->saveError(), "Name is too long.");
    EXPECT_TRUE(shows("Name is too long."));
    EXPECT_FALSE(page->saving());
    EXPECT_EQ(page->nameEntry().get_text(), "A name");
    EXPECT_TRUE(pops.empty());
}

TEST_F(CredentialFormPageTest, ScanFillsTheFormFromATrainingCertificate) {
    answerJson("POST /api/credentials/extract",
               {{"extraction",
                 {{"is_training_certificate", true}, {"kind", "training"}, {"training_topic", "osha_bbp"},
                  {"title", "Bloodborne pathogens 2026"}, {"issuer", "SafeTrain"}, {"completed_on", "2026-01-15"},
                  {"expires_on", "2027-01-15"}}}});
    open(std::nullopt, std::nullopt, std::nullopt);
    ASSERT_NE(page->scanButton(), nullptr);
    page->scanButton()->clicked();
    settleOn([this] { return !page->lastNotice().empty(); });
    EXPECT_EQ(uploads, (std::vector<std::pair<std::string, std::string>>{{"Training certificate", "Scan certificate"}}));
    EXPECT_EQ(page->lastNotice(), "Filled from your certificate. Check it, then save.");
    EXPECT_FALSE(page->scanning());
    EXPECT_EQ(page->values().kind, "training");
    EXPECT_EQ(page->values().trainingTopic, "osha_bbp");
    EXPECT_EQ(page->nameEntry().get_text(), "Bloodborne pathogens 2026");
    EXPECT_EQ(page->issuerEntry().get_text(), "SafeTrain");
    EXPECT_EQ(page->values().issuedOn, "2026-01-15");
    EXPECT_EQ(page->values().expiresOn, "2027-01-15");
    EXPECT_EQ(page->values().documentId, "doc7");
    const auto reads = requests("POST", "/api/credentials/extract");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].json()["document_id"], "doc7");
    EXPECT_TRUE(shows("bls.pdf"));
    viewtest::screenshotIfAsked(*window, "credential_form_scanned_1440");
}

TEST_F(CredentialFormPageTest, ScanOfAnotherFileKeepsItAttachedAndSaysSo) {
    answerJson("POST /api/credentials/extract", {{"extraction", {{"is_training_certificate", false}}}});
    open(std::nullopt, std::nullopt, std::nullopt);
    page->nameEntry().set_text("Typed by hand");
    page->scanButton()->clicked();
    settleOn([this] { return !page->lastNotice().empty(); });
    EXPECT_EQ(page->lastNotice(),
              "This does not look like a training or CPR certificate. The file is attached; fill in the form by hand.");
    EXPECT_EQ(page->values().documentId, "doc7");
    EXPECT_EQ(page->nameEntry().get_text(), "Typed by hand");
    EXPECT_FALSE(page->scanning());
}

TEST_F(CredentialFormPageTest, AFailedReadingKeepsTheFileAttached) {
    answerJson("POST /api/credentials/extract", {{"error", "x"}, {"message", "Reading is off today."}}, 500);
    open(std::nullopt, std::nullopt, std::nullopt);
    page->scanButton()->clicked();
    settleOn([this] { return !page->lastNotice().empty(); });
    EXPECT_EQ(page->lastNotice(), "Reading is off today. The file is attached; fill in the form by hand.");
    EXPECT_EQ(page->values().documentId, "doc7");
}

TEST_F(CredentialFormPageTest, AttachProposesTheNameAndACancelChangesNothing) {
    open(std::nullopt, CredentialFormPreset{"training", std::string("hipaa"), "HIPAA"}, std::nullopt);
    EXPECT_EQ(page->nameEntry().get_text(), "HIPAA");
    page->attachButton()->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(page->values().documentId, "doc7");
    EXPECT_TRUE(shows("bls.pdf"));
    nextDocument.reset();
    page->nameEntry().set_text("");
    page->attachButton()->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(uploads, (std::vector<std::pair<std::string, std::string>>{
                           {"HIPAA", "Attach card or certificate"},
                           {"Credential document", "Attach card or certificate"}}));
    EXPECT_EQ(page->values().documentId, "doc7");
}

}  // namespace
}  // namespace quorvane
