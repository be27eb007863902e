// The credential detail page in a window against a loopback backend: the
// label rows, the number masked until asked and masked again after every
// load and when the page leaves the screen, attaching, editing and
// deleting.
#include "app/views/settings/credentials/credential_detail_page.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "app/views/settings/credentials/widgets/vault_states.h"
#include "tests/app/views/settings/credentials/vault_screen_fixture.h"

namespace quorvane {
namespace {

using vaulttest::Json;

TEST(CredentialNumberTextTest, MaskedUnlessShown) {
    VaultCredentialDetail d;
    EXPECT_EQ(credentialNumberText(d, false), "-");
    EXPECT_EQ(credentialNumberText(d, true), "-");
    d.number = "DDS-551234";
    EXPECT_EQ(credentialNumberText(d, false), "\u2022\u2022\u2022\u2022");
    EXPECT_EQ(credentialNumberText(d, true), "DDS-551234");
    d.credential.numberMasked = "\u2022\u2022\u202234";
    EXPECT_EQ(credentialNumberText(d, false), "\u2022\u2022\u202234");
    d.number = "";
    EXPECT_EQ(credentialNumberText(d, true), "\u2022\u2022\u202234");
}

Json licence(bool withDocument) {
    Json c{{"id", "c1"},
           {"kind", "state_license"},
           {"kind_label", "State license"},
           {"issuer", "NC Board"},
           {"jurisdiction", "NC"},
           {"number_masked", "\u2022\u2022\u202234"},
           {"number", "DDS-551234"},
           {"issued_on", "2020-02-01"},
           {"expires_on", "2026-12-31"},
           {"status", "active"},
           {"expiry_status", "valid"},
           {"verification_source", withDocument ? "document" : "self"}};
    if (withDocument) c["document_id"] = "d1";
    return c;
}

class CredentialDetailPageTest : public vaulttest::VaultScreenTest {
protected:
    void SetUp() override {
        VaultScreenTest::SetUp();
        answer("GET /api/credentials/catalog", {200, R"({"kinds": [{"id": "state_license", "label": "State license"}]})"});
        answerJson("GET /api/credentials/c1", {{"credential", licence(false)}});
        answerJson("PATCH /api/credentials/c1", {{"id", "c1"}});
        answer("DELETE /api/credentials/c1", {204, ""});
    }
    CredentialDetailPage& open(int width = 1440) {
        makeContainer();
        CredentialDetailPage::Hooks hooks;
        hooks.pop = [this] { ++pops; };
        hooks.edit = [this](const std::string& id) {
            edits.push_back(id);
            return platform::makeReadyFuture(editSaves);
        };
        hooks.upload = [this](Gtk::Widget&, const std::string& title, const std::string& heading) {
            uploads.emplace_back(title, heading);
            return platform::makeReadyFuture(std::optional<VaultDocument>(VaultDocument{"d2", std::string("card.pdf")}));
        };
        hooks.openDocument = [this](Gtk::Widget&, const std::string& id) { viewed.push_back(id); };
        page = Gtk::make_managed<CredentialDetailPage>(*container, "c1", std::move(hooks));
        show(page, width);
        settleOn([this] { return page->shownState() != "loading"; });
        viewtest::paintFrames(*window, loop, 2);
        return *page;
    }
    std::string numberShown() {
        auto all = viewtest::findAll(window.get(), "credentialVault.numberValue");
        return all.empty() ? "" : static_cast<Gtk::Label*>(all.front())->get_text();
    }

    CredentialDetailPage* page = nullptr;
    int pops = 0;
    bool editSaves = false;
    std::vector<std::string> edits, viewed;
    std::vector<std::pair<std::string, std::string>> uploads;
};

TEST_F(CredentialDetailPageTest, RowsAndTheNumberMaskedUntilAsked) {
    open();
    ASSERT_EQ(page->shownState(), "data");
    for (const char* text : {"State license", "NC Board", "NC", "Feb 1, 2020", "Dec 31, 2026", "active",
                             "Self-reported", "Valid", "Attach document"})
        EXPECT_TRUE(shows(text)) << text;
    EXPECT_EQ(page->viewButton(), nullptr);
    EXPECT_EQ(numberShown(), "\u2022\u2022\u202234");
    ASSERT_NE(page->numberToggle(), nullptr);
    EXPECT_TRUE(shows("Show number"));
    page->numberToggle()->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(numberShown(), "DDS-551234");
    EXPECT_TRUE(shows("Hide number"));
    viewtest::screenshotIfAsked(*window, "credential_detail_1440");
    // Leaving the screen masks it again.
    page->hide();
    viewtest::settle(loop);
    page->show();
    viewtest::settle(loop);
    EXPECT_FALSE(page->numberShown());
    EXPECT_EQ(numberShown(), "\u2022\u2022\u202234");
}

TEST_F(CredentialDetailPageTest, AnAttachSendsTheDocumentAndMasksTheNumberAgain) {
    open();
    ASSERT_NE(page->numberToggle(), nullptr);
    page->numberToggle()->clicked();
    viewtest::settle(loop);
    ASSERT_TRUE(page->numberShown());
    answerJson("GET /api/credentials/c1", {{"credential", licence(true)}});
    page->attachButton()->clicked();
    settleOn([this] { return page->shownState() == "data" && page->viewButton() != nullptr; });
    EXPECT_EQ(uploads, (std::vector<std::pair<std::string, std::string>>{{"State license", "Attach card or certificate"}}));
    const auto patches = requests("PATCH", "/api/credentials/c1");
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0].json(), Json::parse(R"({"document_id": "d2", "verification_source": "document"})"));
    EXPECT_FALSE(page->numberShown());
    EXPECT_EQ(numberShown(), "\u2022\u2022\u202234");
    EXPECT_TRUE(shows("Document on file"));
    EXPECT_TRUE(shows("Replace document"));
    page->viewButton()->clicked();
    EXPECT_EQ(viewed, std::vector<std::string>{"d1"});
}

TEST_F(CredentialDetailPageTest, NoFullNumberNoToggleAndNoNameShowsTheKind) {
    Json c = licence(false);
    c.erase("number");
    c.erase("number_masked");
    answerJson("GET /api/credentials/c1", {{"credential", c}});
    open();
    EXPECT_EQ(page->numberToggle(), nullptr);
    EXPECT_EQ(numberShown(), "-");
    auto titles = viewtest::findAll(window.get(), "credentialVault.detailTitle");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(static_cast<Gtk::Label*>(titles.front())->get_text(), "State license");
}

TEST_F(CredentialDetailPageTest, EditReloadsOnlyAfterASave) {
    open();
    const std::size_t loads = requests("GET", "/api/credentials/c1").size();
    ASSERT_NE(page->editButton(), nullptr);
    page->editButton()->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(requests("GET", "/api/credentials/c1").size(), loads);
    editSaves = true;
    page->editButton()->clicked();
    settleOn([&] { return requests("GET", "/api/credentials/c1").size() > loads && page->shownState() == "data"; });
    EXPECT_EQ(edits, (std::vector<std::string>{"c1", "c1"}));
    EXPECT_EQ(requests("GET", "/api/credentials/c1").size(), loads + 1);
}

TEST_F(CredentialDetailPageTest, AFailedLoadOffersRetry) {
    answerJson("GET /api/credentials/c1", {{"error", "not_found"}, {"message", "That credential is gone."}}, 404);
    open();
    ASSERT_EQ(page->shownState(), "error");
    EXPECT_TRUE(shows("That credential is gone."));
    EXPECT_EQ(page->editButton(), nullptr);
    answerJson("GET /api/credentials/c1", {{"credential", licence(false)}});
    auto* state = viewtest::mappedOf<VaultErrorState>(window.get(), "vault-error-state");
    ASSERT_NE(state, nullptr);
    state->retryButton()->clicked();
    settleOn([this] { return page->shownState() == "data"; });
    EXPECT_EQ(page->shownState(), "data");
}

TEST_F(CredentialDetailPageTest, ARefusedDeleteStaysAndSaysWhy) {
    answerJson("DELETE /api/credentials/c1", {{"error", "x"}, {"message", "Not now."}}, 500);
    open();
    page->deleteButton()->clicked();
    viewtest::settle(loop);
    EXPECT_TRUE(shows("This removes State license from your vault."));
    Gtk::Button* confirm = buttonLabelled("Delete");
    ASSERT_NE(confirm, nullptr);
    confirm->clicked();
    settleOn([this] { return !page->lastNotice().empty(); });
    EXPECT_EQ(page->lastNotice(), "Not now.");
    EXPECT_EQ(pops, 0);
    EXPECT_FALSE(page->busy());
}

TEST_F(CredentialDetailPageTest, DeleteAsksFirstThenLeavesThePage) {
    open();
    page->deleteButton()->clicked();
    viewtest::settle(loop);
    Gtk::Button* cancel = buttonLabelled("Cancel");
    ASSERT_NE(cancel, nullptr);
    cancel->clicked();
    viewtest::settle(loop);
    EXPECT_TRUE(requests("DELETE", "/api/credentials/c1").empty());
    page->deleteButton()->clicked();
    viewtest::settle(loop);
    buttonLabelled("Delete")->clicked();
    settleOn([this] { return pops > 0; });
    EXPECT_EQ(pops, 1);
    EXPECT_EQ(requests("DELETE", "/api/credentials/c1").size(), 1u);
}

}  // namespace
}  // namespace quorvane
