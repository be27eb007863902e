// The credential card: how it reads the credentials and their standing,
// its dates line, spoken rows and chips, the form's checks and the
// arguments it previews, its schema; then the card through a refused
// preview, an expired token and an addition still running, and in the case
// assistant sheet against the local backend, where a credential is added.
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <atk/atk.h>

#include "app/views/veska_chat/genui/case_genui_sheet.h"
#include "app/views/veska_chat/genui/components/credential_card.h"
#include "app/views/veska_chat/genui/veska_action_card.h"
#include "app/views/veska_chat/genui/veska_preview.h"
#include "app/widgets/quorvane/m_icon.h"
#include "devserver/areas/postable/posts_api.h"
#include "platform/genui/json_schema.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/veska_chat/controller/veska_devserver_fixture.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/ui/ui_test_support.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

Gtk::Widget* named(Gtk::Widget* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->get_name() == name) return root;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (auto* hit = named(child, name)) return hit;
    return nullptr;
}

void visibleTexts(Gtk::Widget* root, std::string& out) {
    if (!root || dynamic_cast<MIcon*>(root) || !root->get_visible()) return;
    if (auto* l = dynamic_cast<Gtk::Label*>(root)) out += l->get_text() + "\n";
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children()) visibleTexts(child, out);
}

std::string visibleText(Gtk::Widget* root) {
    std::string out;
    visibleTexts(root, out);
    return out;
}

std::string spoken(Gtk::Widget* w) {
    AtkObject* a = w ? gtk_widget_get_accessible(w->gobj()) : nullptr;
    const char* n = a ? atk_object_get_name(a) : nullptr;
    return n ? n : "";
}

Json onFile() {
    return Json{{"addTool", "add_my_credential"},
                {"credentials", Json::array({{{"type", "license"}, {"number", " NC-1 "}, {"state", "NC"}, {"issuedAt", "2015-06-01"},
                                              {"expiresAt", "2027-01-12"}, {"status", "valid"}},
                                             {{"type", "license"}, {"number", "   "}, {"status", "valid"}},
                                             {{"type", "dea"}, {"number", "BR1"}, {"expiresAt", "2026-02-28"}, {"status", "expiring"}},
                                             {{"type", "diploma"}, {"number", "D-9"}, {"status", "lapsed"}},
                                             {{"type", "npi"}, {"number", "123"}, {"status", "expired"}}})}};
}

TEST(CredentialReading, EntriesTypesAndStandingsFallBackAsTheyShould) {
    const std::vector<std::tuple<Json, std::optional<std::string>, std::string, std::string>> cases{
        {Json{{"type", "license"}, {"number", " A1 "}, {"status", "valid"}}, "A1", "license", "valid"},
        {Json{{"type", "diploma"}, {"number", "A2"}, {"status", "expired"}}, "A2", "cert", "expired"},
        {Json{{"type", " npi"}, {"number", "A3"}}, "A3", "cert", "unverified"},
        {Json{{"type", "dea"}, {"number", "A4"}, {"status", "Valid"}}, "A4", "dea", "unverified"},
        {Json{{"type", "npi"}, {"number", "  "}, {"status", "valid"}}, std::nullopt, "", ""},
        {Json{{"type", "npi"}, {"status", "valid"}}, std::nullopt, "", ""},
        {Json("NC-1"), std::nullopt, "", ""}};
    for (const auto& [element, number, type, status] : cases) {
        const auto c = VeskaCredential::fromJson(element, 4);
        ASSERT_EQ(c.has_value(), number.has_value()) << element.dump();
        if (!c) continue;
        EXPECT_EQ(c->number, *number);
        EXPECT_EQ(c->type, type);
        EXPECT_EQ(c->status, status);
        EXPECT_EQ(c->index, 4);
    }
    EXPECT_EQ(VeskaCredential::typeLabel("dea"), "DEA registration");
    EXPECT_EQ(VeskaCredential::typeLabel("other"), "Credential");
}

class CredentialCardTest : public UiTest {
protected:
    VeskaCredentialCard* show(const Json& data, VeskaPreviewTool preview = {}, VeskaRunTool run = {}) {
        auto* card = Gtk::make_managed<VeskaCredentialCard>(data, std::move(preview), std::move(run));
        content->pack_start(*card, Gtk::PACK_SHRINK);
        window->show_all();
        pump();
        return card;
    }
    std::vector<Json> previewed;
    VeskaPreviewTool answering() {
        return [this](std::string tool, Json arguments) {
            previewed.push_back(arguments);
            VeskaToolProposal p;
            p.tool = tool;
            p.arguments = arguments;
            p.confirmationToken = "v1.token";
            p.isWrite = true;
            return platform::Future<std::optional<VeskaToolProposal>>::ready(p);
        };
    }
};

TEST_F(CredentialCardTest, RowsShowTheServersStandingTheirDatesAndAreSpokenWhole) {
    auto* card = show(onFile());
    ASSERT_EQ(card->credentials().size(), 4u);
    // Dropped entries keep their place in the keys that follow.
    EXPECT_EQ(spoken(named(card, "veska-credential-row-0")), "License NC-1, NC, Valid");
    EXPECT_EQ(spoken(named(card, "veska-credential-row-2")), "DEA registration BR1, Expiring soon");
    EXPECT_EQ(spoken(named(card, "veska-credential-row-3")), "Certification D-9, Not verified");
    EXPECT_EQ(spoken(named(card, "veska-credential-row-4")), "NPI 123, Expired");
    EXPECT_EQ(named(card, "veska-credential-row-1"), nullptr);
    auto dates = [&](int i) {
        auto* l = dynamic_cast<Gtk::Label*>(named(card, "veska-credential-dates-" + std::to_string(i)));
        return l ? std::string(l->get_text()) : std::string("(none)");
    };
    EXPECT_EQ(dates(0), "Issued 2015-06-01 \u00B7 Expires 2027-01-12");
    EXPECT_EQ(dates(2), "Expires 2026-02-28");
    EXPECT_EQ(dates(4), "(none)");
    const std::string text = visibleText(card);
    EXPECT_NE(text.find(VeskaCredentialCard::kDefaultVerifyNote), std::string::npos);
    EXPECT_NE(text.find("Expiring soon"), std::string::npos);
    EXPECT_TRUE(card->addButton()->get_visible());
    EXPECT_FALSE(card->submitButton()->get_visible());
}

TEST_F(CredentialCardTest, WithoutAnAddToolThereIsNoFormAndTheNoteIsNeverAbsent) {
    auto* card = show(Json{{"credentials", Json::array()}, {"addTool", "   "}, {"verifyNote", "  "}});
    EXPECT_FALSE(card->offersAdd());
    EXPECT_FALSE(card->addButton()->get_visible());
    card->startAdding();
    EXPECT_TRUE(!card->formOpen() && card->phase() == VeskaWritePhase::editing);
    EXPECT_EQ(card->verifyNote(), VeskaCredentialCard::kDefaultVerifyNote);
    EXPECT_NE(visibleText(card).find(VeskaCredentialCard::kEmpty), std::string::npos);
    auto* own = show(Json{{"credentials", "none"}, {"verifyNote", " Check with the board. "}});
    EXPECT_EQ(own->verifyNote(), "Check with the board.");
}

TEST_F(CredentialCardTest, TheFormsChecksStopTheReviewAndTheArgumentsAreTrimmed) {
    auto* card = show(onFile(), answering());
    card->addButton()->clicked();
    pump();
    EXPECT_TRUE(card->formOpen() && card->phase() == VeskaWritePhase::editing);
    EXPECT_EQ(spoken(&card->numberField()), "Number");
    EXPECT_EQ(spoken(&card->expiresField()), "Expires (optional)");
    card->expiresField().set_text("2027/01/12");
    card->submitButton()->clicked();
    pump();
    EXPECT_EQ(card->numberError(), VeskaCredentialCard::kNumberMissing);
    EXPECT_EQ(card->dateError(), VeskaCredentialCard::kBadDate);
    EXPECT_TRUE(previewed.empty());
    // The shape only: a thirteenth month passes.
    card->expiresField().set_text("2027-13-45");
    card->numberField().set_text("  BLS-1  ");
    card->submitButton()->clicked();
    pump();
    ASSERT_EQ(previewed.size(), 1u);
    EXPECT_EQ(previewed[0].dump(), Json({{"type", "license"}, {"number", "BLS-1"}, {"expires_at", "2027-13-45"}}).dump());
    EXPECT_EQ(card->phase(), VeskaWritePhase::confirming);
    EXPECT_FALSE(card->submitButton()->get_visible());
    // Back to the form with what was typed kept; an empty expiry and state
    // are left out.
    card->editButton()->clicked();
    pump();
    EXPECT_EQ(card->numberField().get_text(), "  BLS-1  ");
    card->typeField().set_active_id("npi");
    card->expiresField().set_text("");
    card->submitButton()->clicked();
    pump();
    ASSERT_EQ(previewed.size(), 2u);
    EXPECT_EQ(previewed[1].dump(), Json({{"type", "npi"}, {"number", "BLS-1"}}).dump());
}

TEST_F(CredentialCardTest, ARefusedPreviewReturnsToTheFormWithTheInputKept) {
    auto* card = show(onFile(), [](std::string, Json) {
        return platform::Future<std::optional<VeskaToolProposal>>::ready(std::nullopt);
    });
    card->startAdding();
    card->numberField().set_text("X-1");
    card->submitButton()->clicked();
    pump();
    EXPECT_TRUE(card->formOpen() && card->phase() == VeskaWritePhase::editing);
    EXPECT_EQ(card->error(), VeskaPreviewOutcome::kUnusable);
    EXPECT_TRUE(named(card, "veska-credential-error")->get_visible());
    EXPECT_EQ(card->numberField().get_text(), "X-1");
}

TEST_F(CredentialCardTest, AnExpiredTokenKeepsTheCardConfirmingAndEditDetailsIsOffWhileARunIsOut) {
    platform::Promise<VeskaToolResult> running;
    auto* card = show(onFile(), answering(), [&](std::string, Json, std::optional<std::string>) { return running.future(); });
    card->startAdding();
    card->numberField().set_text("X-1");
    card->submitButton()->clicked();
    pump();
    ASSERT_TRUE(card->actionCard());
    card->actionCard()->confirm();
    pump();
    EXPECT_FALSE(card->editButton()->get_sensitive());
    card->flow().back();
    EXPECT_EQ(card->phase(), VeskaWritePhase::confirming);
    VeskaToolResult expired;
    expired.error = "confirmation_expired";
    running.setValue(expired);
    pump();
    EXPECT_EQ(card->phase(), VeskaWritePhase::confirming);
    EXPECT_NE(visibleText(card).find("Ask Veska again"), std::string::npos);
    EXPECT_TRUE(card->editButton()->get_sensitive());
    card->editButton()->clicked();
    pump();
    EXPECT_TRUE(card->formOpen() && card->phase() == VeskaWritePhase::editing);
    EXPECT_EQ(card->actionCard(), nullptr);
}

TEST(CredentialCardSchema, TheCatalogItemDescribesAndChecksTheData) {
    const auto item = buildCredentialCardItem(DentalCatalogOperations{});
    EXPECT_EQ(item.name, "CredentialCard");
    EXPECT_EQ(item.dataSchema["required"], (Json{"credentials"}));
    EXPECT_EQ(item.dataSchema["properties"]["credentials"]["items"]["required"], (Json{"type", "number", "status"}));
    EXPECT_EQ(item.dataSchema["properties"]["credentials"]["items"]["properties"]["status"]["enum"],
              (Json{"valid", "expiring", "expired", "unverified"}));
    Json good{{"credentials", Json::array({{{"type", "npi"}, {"number", "1"}, {"status", "valid"}}})}};
    EXPECT_FALSE(platform::genui::validateSchema(item.dataSchema, good));
    EXPECT_TRUE(platform::genui::validateSchema(item.dataSchema, Json{{"addTool", "add_my_credential"}}));
    const auto& makers = dentalCatalogRegistrations();
    EXPECT_NE(std::find(makers.begin(), makers.end(), &buildCredentialCardItem), makers.end());
}

class CredentialSheetTest : public UiTest {
protected:
    void TearDown() override {
        delete window;
        window = nullptr;
        pump();
    }
    veska_test::VeskaDevserverApp app{loop, [this] { pump(); }};
};

TEST_F(CredentialSheetTest, ACredentialIsPreviewedConfirmedAndThenOnFile) {
    app.start();
    platform::ProviderScope::attach(*content, *app.container);
    auto* notices = Gtk::make_managed<platform::SnackbarHost>();
    auto* sheet = Gtk::make_managed<CaseGenUiSheet>(*app.container, devserver::demoCaseId("crown-upper-molar"), std::nullopt);
    notices->add(*sheet);
    content->pack_start(*notices, Gtk::PACK_EXPAND_WIDGET);
    window->resize(900, 900);
    window->show_all();
    pump();
    auto ask = [&](const std::string& text) {
        sheet->input().set_text(text);
        sheet->sendButton().clicked();
        ASSERT_TRUE(app.runUntil([&] { return !sheet->busy() && sheet->queued() == 0; }));
        pump();
    };
    ask("Show my credentials");
    auto* card = dynamic_cast<VeskaCredentialCard*>(named(sheet, "veska-credential-card"));
    ASSERT_TRUE(card);
    EXPECT_EQ(sheet->history().size(), 2u);
    ASSERT_EQ(card->credentials().size(), 3u);
    EXPECT_EQ(spoken(named(card, "veska-credential-row-0")), "License NC-48213, NC, Valid");
    card->addButton()->clicked();
    card->typeField().set_active_id("cert");
    card->numberField().set_text("BLS-2291");
    card->stateField().set_text("NC");
    pump();
    EXPECT_TRUE(card->numberField().get_mapped());
    EXPECT_FALSE(card->addButton()->get_visible());
    viewtest::screenshotIfAsked(*window, "credential_card_form");
    card->submitButton()->clicked();
    ASSERT_TRUE(app.runUntil([&] { return card->phase() != VeskaWritePhase::previewing; }));
    ASSERT_EQ(card->phase(), VeskaWritePhase::confirming);
    EXPECT_EQ(app.requestCount("POST /ai/tools/add_my_credential/preview 200"), 1u);
    card->actionCard()->confirm();
    ASSERT_TRUE(app.runUntil([&] { return card->phase() == VeskaWritePhase::done; }));
    pump();
    EXPECT_EQ(app.requestCount("POST /ai/tools/add_my_credential/execute 200"), 1u);
    EXPECT_FALSE(card->editButton()->get_visible());
    // A successful addition adds no row to the card on show...
    EXPECT_EQ(card->credentials().size(), 3u);
    viewtest::screenshotIfAsked(*window, "credential_card_done");
    // ...the next answer lists it, unverified.
    ask("And my credentials now?");
    VeskaCredentialCard* next = nullptr;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
        if (auto* c = dynamic_cast<VeskaCredentialCard*>(w); c && c != card) next = c;
        if (auto* box = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : box->get_children()) walk(child);
    };
    walk(sheet);
    ASSERT_TRUE(next);
    ASSERT_EQ(next->credentials().size(), 4u);
    EXPECT_EQ(spoken(named(next, "veska-credential-row-3")), "Certification BLS-2291, NC, Not verified");
}

}  // namespace
}  // namespace quorvane
