// The form card: how it reads its fields, the number, e-mail and date
// checks, the values it previews; then the card under the test display
// through a refused preview back to editing, through preview, confirm and
// done, with "Edit details" off while a confirmed write runs; and in the
// case assistant sheet against the local backend, where a case is created.
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>

#include "app/views/veska_chat/genui/case_genui_sheet.h"
#include "app/views/veska_chat/genui/components/form_card.h"
#include "app/views/veska_chat/genui/veska_action_card.h"
#include "app/views/veska_chat/genui/veska_preview.h"
#include "devserver/areas/postable/posts_api.h"
#include "platform/genui/json_schema.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/veska_chat/controller/veska_devserver_fixture.h"
#include "tests/app/views/veska_chat/veska_card_test_support.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/ui/ui_test_support.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

using namespace veska_card_test;

VeskaFormField field(const char* type, bool required = false, std::vector<std::string> options = {}) {
    VeskaFormField f;
    f.key = "k";
    f.label = "K";
    f.type = type;
    f.required = required;
    f.options = std::move(options);
    return f;
}

TEST(VeskaFormFieldTest, FieldsReadTrimmedWithTheirFallbacks) {
    struct Case {
        Json element;
        std::optional<std::string> key;
        std::string label, type;
        std::optional<std::string> value;
        std::vector<std::string> options;
        bool required;
        std::optional<std::string> help;
    };
    const std::vector<Case> cases{
        {Json{{"key", " title "}, {"label", " Title "}, {"type", "text"}, {"value", "  Crown  "}, {"required", true},
              {"help", "  Short.  "}},
         "title", "Title", "text", "  Crown  ", {}, true, "Short."},
        {Json{{"key", "n"}, {"type", "checkbox"}, {"required", "true"}, {"help", "  "}}, "n", "n", "text", std::nullopt, {},
         false, std::nullopt},
        {Json{{"key", "s"}, {"label", ""}, {"type", "select"}, {"options", Json::array({"A", nullptr, "", " B ", 3})}}, "s",
         "s", "select", std::nullopt, {"A", " B ", "3"}, false, std::nullopt},
        {Json{{"key", "o"}, {"type", "Select"}, {"options", "A,B"}, {"value", 4}}, "o", "o", "text", std::nullopt, {}, false,
         std::nullopt},
        {Json{{"key", "  "}, {"type", "text"}}, std::nullopt, "", "", std::nullopt, {}, false, std::nullopt},
        {Json{{"label", "No key"}}, std::nullopt, "", "", std::nullopt, {}, false, std::nullopt},
        {Json("title"), std::nullopt, "", "", std::nullopt, {}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto f = VeskaFormField::fromJson(c.element);
        ASSERT_EQ(f.has_value(), c.key.has_value()) << c.element.dump();
        if (!f) continue;
        EXPECT_EQ(f->key, *c.key);
        EXPECT_EQ(f->label, c.label);
        EXPECT_EQ(f->type, c.type);
        EXPECT_EQ(f->value, c.value);
        EXPECT_EQ(f->options, c.options) << c.element.dump();
        EXPECT_EQ(f->required, c.required);
        EXPECT_EQ(f->help, c.help);
    }
    EXPECT_TRUE(VeskaFormField::fromJson(Json{{"key", "s"}, {"type", "select"}, {"options", {"A"}}})->isSelect());
    EXPECT_FALSE(VeskaFormField::fromJson(Json{{"key", "s"}, {"type", "select"}})->isSelect());
}

TEST(VeskaFormFieldTest, TheChecksOfEachKind) {
    const std::vector<std::tuple<VeskaFormField, std::optional<std::string>, std::optional<std::string>>> cases{
        {field("number"), "12", std::nullopt},
        {field("number"), " 12.50 ", std::nullopt},
        {field("number"), "12,5", VeskaFormCard::kNotANumber},
        {field("number"), "twelve", VeskaFormCard::kNotANumber},
        {field("number"), "", std::nullopt},
        {field("number", true), "  ", VeskaFormCard::kFillIn},
        {field("email"), "", std::nullopt},
        {field("email"), "dana@reyes.dental", std::nullopt},
        {field("email"), "dana@localhost", VeskaFormCard::kNotAnEmail},
        {field("email"), "dana@@reyes.dental", VeskaFormCard::kNotAnEmail},
        {field("email"), "da na@reyes.dental", VeskaFormCard::kNotAnEmail},
        {field("email"), "dana@reyes..dental", VeskaFormCard::kNotAnEmail},
        {field("date"), "2024-02-29", std::nullopt},
        {field("date"), "2023-02-29", VeskaFormCard::kNotADate},
        {field("date"), "2025-02-30", VeskaFormCard::kNotADate},
        {field("date"), "2024-2-9", VeskaFormCard::kNotADate},
        {field("date"), "2024-13-01", VeskaFormCard::kNotADate},
        {field("select", true, {"A"}), std::nullopt, VeskaFormCard::kChoose},
        {field("select", true, {"A"}), "A", std::nullopt},
        {field("select", true), "", VeskaFormCard::kFillIn},
        {field("text", true), " ", VeskaFormCard::kFillIn},
        {field("longText"), "anything at all", std::nullopt},
    };
    for (const auto& [f, value, message] : cases)
        EXPECT_EQ(VeskaFormCard::validate(f, value), message) << f.type << " " << value.value_or("(none)");
    EXPECT_EQ(VeskaFormCard::readNumber("12"), Json(12));
    EXPECT_TRUE(VeskaFormCard::readNumber("12")->is_number_integer());
    EXPECT_EQ(VeskaFormCard::readNumber("12.50"), Json(12.5));
    EXPECT_FALSE(VeskaFormCard::readNumber("1e999"));
    EXPECT_EQ(VeskaFormCard::parseDate("2024-02-29"), platform::CivilDate(2024, 2, 29));
}

class FormCardTest : public UiTest {
protected:
    VeskaFormCard* show(const Json& data, VeskaPreviewTool preview = {}, VeskaRunTool run = {}) {
        auto* card = Gtk::make_managed<VeskaFormCard>(data, std::move(preview), std::move(run));
        content->pack_start(*card, Gtk::PACK_SHRINK);
        window->show_all();
        pump();
        return card;
    }
    std::vector<std::pair<std::string, Json>> previewed;
    VeskaPreviewTool answering() {
        return [this](std::string tool, Json arguments) {
            previewed.emplace_back(tool, arguments);
            VeskaToolProposal p;
            p.tool = tool;
            p.arguments = arguments;
            p.confirmationToken = "v1.token";
            p.isWrite = true;
            return platform::Future<std::optional<VeskaToolProposal>>::ready(p);
        };
    }
    static Json form() {
        return Json{{"title", " New case "},
                    {"submitTool", " create_case "},
                    {"fields", Json::array({{{"key", "title"}, {"label", "Title"}, {"type", "text"}, {"required", true},
                                             {"value", "  Crown #3  "}},
                                            {{"key", "teeth"}, {"label", "Teeth"}, {"type", "number"}},
                                            {{"key", "cost"}, {"label", "Cost"}, {"type", "number"}},
                                            {{"key", "title"}, {"label", "Second title"}, {"type", "text"}},
                                            "not a field",
                                            {{"key", "code"}, {"label", "Code"}, {"type", "select"}, {"required", true},
                                             {"options", {"D2740", "D2950"}}, {"value", "D9999"}},
                                            {{"key", "on"}, {"label", "Treated on"}, {"type", "date"}},
                                            {{"key", "notes"}, {"label", "Notes"}, {"type", "longText"}}})}};
    }
};

TEST_F(FormCardTest, TheFormShowsItsFieldsOnceAndSendsTheEnteredValuesConverted) {
    auto* card = show(form(), answering());
    EXPECT_EQ(card->title(), "New case");
    EXPECT_EQ(card->submitTool(), "create_case");
    std::vector<std::string> keys;
    for (const auto& f : card->fields()) keys.push_back(f.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"title", "teeth", "cost", "code", "on", "notes"}));
    EXPECT_EQ(spoken(card->entry("teeth")), "Teeth (optional)");
    EXPECT_EQ(spoken(card->entry("title")), "Title");
    // Shown as given, sent trimmed; a pre-filled choice that is not offered
    // leaves the drop-down empty.
    EXPECT_EQ(card->entry("title")->get_text(), "  Crown #3  ");
    EXPECT_EQ(card->dropDown("code")->get_active_row_number(), -1);
    EXPECT_TRUE(card->textArea("notes"));
    EXPECT_EQ(spoken(card->submitButton()), "Review");
    EXPECT_NE(shownText(card).find(VeskaFormCard::kEffect), std::string::npos);

    card->entry("teeth")->set_text("12,5");
    card->entry("on")->set_text("2023-02-29");
    card->submitButton()->clicked();
    pump();
    EXPECT_TRUE(previewed.empty());
    EXPECT_EQ(card->fieldError("teeth"), VeskaFormCard::kNotANumber);
    EXPECT_EQ(card->fieldError("code"), VeskaFormCard::kChoose);
    EXPECT_EQ(card->fieldError("on"), VeskaFormCard::kNotADate);
    EXPECT_EQ(card->fieldError("title"), "");
    EXPECT_FALSE(card->error());

    card->entry("teeth")->set_text("12");
    card->entry("cost")->set_text(" 12.50 ");
    card->entry("on")->set_text("2024-02-29");
    card->dropDown("code")->set_active(1);
    card->submitButton()->clicked();
    pump();
    ASSERT_EQ(previewed.size(), 1u);
    EXPECT_EQ(previewed[0].first, "create_case");
    EXPECT_EQ(previewed[0].second.dump(),
              Json({{"title", "Crown #3"}, {"teeth", 12}, {"cost", 12.5}, {"code", "D2950"}, {"on", "2024-02-29"}}).dump());
    EXPECT_EQ(card->fieldError("teeth"), "");
    EXPECT_EQ(card->phase(), VeskaWritePhase::confirming);
    EXPECT_FALSE(card->entry("title")->get_sensitive());
    EXPECT_FALSE(card->datePickerButton("on")->get_sensitive());
    EXPECT_FALSE(card->submitButton()->get_visible());
    EXPECT_TRUE(keyed(card, "veska-form-card-preview-note")->get_visible());
}

TEST_F(FormCardTest, DefaultsAndAFormWithoutUsableFields) {
    auto* card = show(Json{{"fields", Json::array({Json{{"key", "a"}, {"type", "text"}}})}});
    EXPECT_EQ(card->title(), "Details");
    EXPECT_EQ(spoken(card->submitButton()), "Review");
    auto* own = show(Json{{"title", "T"}, {"submitLabel", " Review case "}, {"fields", Json::array({Json{{"key", "a"}}})}});
    EXPECT_EQ(spoken(own->submitButton()), "Review case");
    auto* empty = show(Json{{"title", "T"}, {"fields", Json::array({Json{{"label", "no key"}}, 4})}});
    EXPECT_NE(shownText(empty).find(VeskaFormCard::kEmpty), std::string::npos);
    EXPECT_FALSE(empty->submitButton()->get_visible());
    EXPECT_EQ(keyed(empty, "veska-form-card-effect")->is_visible(), false);
    auto* notAList = show(Json{{"fields", "title"}});
    EXPECT_TRUE(notAList->fields().empty());
}

TEST_F(FormCardTest, AnEmptyToolOrARefusedPreviewReturnsToEditingWithTheValuesKept) {
    int calls = 0;
    auto refusing = [&](std::string, Json) {
        ++calls;
        return platform::Future<std::optional<VeskaToolProposal>>::ready(std::nullopt);
    };
    auto* card = show(Json{{"title", "T"}, {"submitTool", "  "}, {"fields", Json::array({Json{{"key", "a"}}})}}, refusing);
    card->submitButton()->clicked();
    pump();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(card->error(), VeskaPreviewOutcome::kNoTool);
    auto* refused = show(form(), refusing);
    refused->dropDown("code")->set_active(0);
    refused->entry("teeth")->set_text("3");
    refused->submitButton()->clicked();
    pump();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(refused->phase(), VeskaWritePhase::editing);
    EXPECT_EQ(refused->error(), VeskaPreviewOutcome::kUnusable);
    EXPECT_TRUE(keyed(refused, "veska-form-card-error")->get_visible());
    EXPECT_EQ(refused->entry("teeth")->get_text(), "3");
    EXPECT_TRUE(refused->entry("teeth")->get_sensitive());
}

TEST_F(FormCardTest, WhileTheServerChecksTheButtonWaitsAndASecondSubmitSendsNothing) {
    platform::Promise<std::optional<VeskaToolProposal>> checking;
    int calls = 0;
    auto* card = show(Json{{"submitTool", "create_case"}, {"fields", Json::array({Json{{"key", "a"}}})}},
                      [&](std::string, Json) {
                          ++calls;
                          return checking.future();
                      });
    card->submitButton()->clicked();
    pump();
    EXPECT_EQ(card->phase(), VeskaWritePhase::previewing);
    EXPECT_EQ(spoken(card->submitButton()), "Checking\u2026");
    EXPECT_FALSE(card->submitButton()->get_sensitive());
    card->submit().ignore();
    EXPECT_EQ(calls, 1);
    checking.setValue(std::nullopt);
    pump();
    EXPECT_EQ(card->phase(), VeskaWritePhase::editing);
}

TEST_F(FormCardTest, EditDetailsIsOffWhileAConfirmedWriteRunsAndTheCardEndsDone) {
    platform::Promise<VeskaToolResult> running;
    auto* card = show(form(), answering(), [&](std::string, Json, std::optional<std::string>) { return running.future(); });
    card->dropDown("code")->set_active(0);
    card->submitButton()->clicked();
    pump();
    ASSERT_TRUE(card->actionCard());
    EXPECT_TRUE(card->editButton()->get_visible());
    // Back and again: the entered values stay.
    card->editButton()->clicked();
    pump();
    EXPECT_EQ(card->phase(), VeskaWritePhase::editing);
    EXPECT_EQ(card->actionCard(), nullptr);
    EXPECT_EQ(card->dropDown("code")->get_active_row_number(), 0);
    card->submitButton()->clicked();
    pump();
    ASSERT_TRUE(card->actionCard());
    card->actionCard()->confirm();
    pump();
    EXPECT_FALSE(card->editButton()->get_sensitive());
    card->flow().back();
    EXPECT_EQ(card->phase(), VeskaWritePhase::confirming);
    VeskaToolResult ok;
    ok.ok = true;
    running.setValue(ok);
    pump();
    EXPECT_EQ(card->phase(), VeskaWritePhase::done);
    EXPECT_FALSE(card->editButton()->get_visible());
    EXPECT_TRUE(card->actionCard());
    EXPECT_TRUE(keyed(card, "veska-form-card-preview-note")->get_visible());
}

TEST_F(FormCardTest, TheCalendarOpensOnTheTypedDayAndWritesThePickedOne) {
    auto* card = show(form());
    card->entry("on")->set_text(" 2024-03-15 ");
    EXPECT_EQ(card->datePickerButton("on")->get_tooltip_text(), "Pick a date");
    card->datePickerButton("on")->clicked();
    pump();
    auto* headline = dynamic_cast<Gtk::Label*>(keyed(window, "date-picker-headline"));
    ASSERT_TRUE(headline);
    EXPECT_EQ(headline->get_text(), "Fri, Mar 15, 2024");
    card->entry("on")->set_text("not a date");
    dynamic_cast<Gtk::Button*>(keyed(window, "picker-confirm"))->clicked();
    pump();
    EXPECT_EQ(card->entry("on")->get_text(), "2024-03-15");
}

TEST(FormCardSchema, TheCatalogItemDescribesAndChecksTheData) {
    const auto item = buildFormCardItem(DentalCatalogOperations{});
    EXPECT_EQ(item.name, "FormCard");
    EXPECT_EQ(item.dataSchema["required"], (Json{"title", "submitTool", "fields"}));
    const Json& f = item.dataSchema["properties"]["fields"]["items"];
    EXPECT_EQ(f["required"], (Json{"key", "label", "type"}));
    EXPECT_EQ(f["properties"]["type"]["enum"], (Json{"text", "longText", "number", "date", "select", "email"}));
    EXPECT_EQ(item.dataSchema["description"],
              "A short form Veska asks the user to fill in. Submitting it only previews the action; a separate "
              "confirmation performs the write.");
    Json good{{"title", "New case"},
              {"submitTool", "create_case"},
              {"fields", Json::array({{{"key", "title"}, {"label", "Title"}, {"type", "text"}}})}};
    EXPECT_FALSE(platform::genui::validateSchema(item.dataSchema, good));
    good["fields"][0]["type"] = "checkbox";
    EXPECT_TRUE(platform::genui::validateSchema(item.dataSchema, good));
    const auto& makers = dentalCatalogRegistrations();
    ASSERT_GE(makers.size(), 4u);
    EXPECT_EQ(makers[3], &buildFormCardItem);
}

class FormCardSheetTest : public UiTest {
protected:
    void TearDown() override {
        delete window;
        window = nullptr;
        pump();
    }
    veska_test::VeskaDevserverApp app{loop, [this] { pump(); }};
};

TEST_F(FormCardSheetTest, ANewCaseIsCheckedPreviewedConfirmedAndThenAmongTheMembersCases) {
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
    ask("Start a new case");
    auto* card = dynamic_cast<VeskaFormCard*>(keyed(sheet, "veska-form-card"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title(), "New case");
    ASSERT_TRUE(card->dropDown("primary_cdt_code"));
    // The title is required: nothing is asked of the server without it.
    card->submitButton()->clicked();
    pump();
    EXPECT_EQ(card->fieldError("title"), VeskaFormCard::kFillIn);
    EXPECT_EQ(app.requestCount("POST /ai/tools/create_case/preview"), 0u);
    card->entry("title")->set_text("  Onlay, lower right  ");
    card->dropDown("primary_cdt_code")->set_active(0);
    card->entry("treated_on")->set_text("2024-02-29");
    card->textArea("description")->get_buffer()->set_text("Cusp fracture, bonded onlay.");
    viewtest::screenshotIfAsked(*window, "form_card_filled");
    card->submitButton()->clicked();
    ASSERT_TRUE(app.runUntil([&] { return card->phase() != VeskaWritePhase::previewing; }));
    ASSERT_EQ(card->phase(), VeskaWritePhase::confirming);
    EXPECT_EQ(app.requestCount("POST /ai/tools/create_case/preview 200"), 1u);
    card->actionCard()->confirm();
    ASSERT_TRUE(app.runUntil([&] { return card->phase() == VeskaWritePhase::done; }));
    pump();
    EXPECT_EQ(app.requestCount("POST /ai/tools/create_case/execute 200"), 1u);
    viewtest::screenshotIfAsked(*window, "form_card_done");
    ask("Which case do you mean?");
    EXPECT_NE(shownText(sheet).find("Onlay, lower right"), std::string::npos);
}

}  // namespace
}  // namespace quorvane
