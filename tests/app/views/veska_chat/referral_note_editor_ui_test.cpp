// The referral note editor: its recipient line and offered actions, the
// text it copies, the copied line that an edit takes away, a failed copy,
// the rewrite it asks for with the edited texts, and its schema.
#include <gtkmm/entry.h>
#include <gtkmm/textview.h>

#include "app/views/veska_chat/genui/components/referral_note_editor.h"
#include "app/widgets/shared/copy_to_clipboard.h"
#include "platform/genui/json_schema.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/veska_chat/veska_card_test_support.h"
#include "tests/platform/ui/ui_test_support.h"

namespace quorvane {
namespace {

using namespace veska_card_test;

class KeptClipboard : public TextClipboard {
public:
    platform::Future<bool> setText(Gtk::Widget&, const std::string& text) override {
        if (!works) return platform::makeReadyFuture(false);
        copied.push_back(text);
        return platform::makeReadyFuture(true);
    }
    bool works = true;
    std::vector<std::string> copied;
};

Json note() {
    return Json{{"recipient", {{"userId", "u-1"}, {"name", " Grace Liu "}, {"email", " grace@example.test "}}},
                {"subject", "  Referral: crown #3  "},
                {"body", "  Dear Dr Liu,\n\nPlease see this patient.  "}};
}

TEST(ReferralNoteReading, RecipientsReadAsTheyShould) {
    const std::vector<std::pair<Json, std::optional<std::string>>> cases{
        {Json{{"name", "Grace Liu"}, {"email", "g@x.test"}}, "For Grace Liu \u00B7 g@x.test"},
        {Json{{"userId", "u-1"}}, "For your colleague"},
        {Json{{"userId", "u-1"}, {"name", "  "}, {"email", "  "}}, "For your colleague"},
        {Json{{"name", "  "}}, std::nullopt},
        {Json{{"email", "g@x.test"}}, std::nullopt},
        {Json("Grace"), std::nullopt},
        {Json{{"name", "Grace"}, {"email", 7}}, "For Grace \u00B7 7"}};
    for (const auto& [value, line] : cases) {
        const auto r = VeskaReferralRecipient::fromJson(value);
        ASSERT_EQ(r.has_value(), line.has_value()) << value.dump();
        if (r) EXPECT_EQ(r->line(), *line) << value.dump();
    }
}

class ReferralNoteEditorTest : public UiTest {
protected:
    ReferralNoteEditorTest() {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(textClipboardProvider.overrideWithValue(std::static_pointer_cast<TextClipboard>(clipboard)));
        scope = std::make_unique<platform::ProviderContainer>(std::move(o));
        host = Gtk::make_managed<platform::SnackbarHost>();
        platform::ProviderScope::attach(*host, *scope);
        column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        host->add(*column);
        content->pack_start(*host, Gtk::PACK_EXPAND_WIDGET);
    }
    VeskaReferralNoteEditor* show(const Json& data) {
        auto* card = Gtk::make_managed<VeskaReferralNoteEditor>(
            data, [this] { ++notices; },
            [this](std::string subject, std::string body, std::string via) {
                rewrites.push_back(Json{{"subject", subject}, {"body", body}, {"deliverVia", via}});
            });
        column->pack_start(*card, Gtk::PACK_SHRINK);
        window->show_all();
        pump();
        return card;
    }
    std::shared_ptr<KeptClipboard> clipboard = std::make_shared<KeptClipboard>();
    std::unique_ptr<platform::ProviderContainer> scope;
    platform::SnackbarHost* host = nullptr;
    Gtk::Box* column = nullptr;
    int notices = 0;
    std::vector<Json> rewrites;
};

TEST_F(ReferralNoteEditorTest, TheCardShowsTheNoteAndWhoItIsFor) {
    auto* card = show(note());
    EXPECT_EQ(labelText(card, "veska-referral-recipient"), "For Grace Liu \u00B7 grace@example.test");
    EXPECT_EQ(card->subjectField().get_text(), "  Referral: crown #3  ");
    EXPECT_EQ(spoken(&card->subjectField()), "Subject");
    EXPECT_EQ(spoken(&card->bodyField()), "Note");
    EXPECT_TRUE(shows(card, VeskaReferralNoteEditor::kCopyOnly));
    EXPECT_EQ(labelText(card, "veska-referral-copied"), "(none)");
    ASSERT_TRUE(card->rewriteButton());
    EXPECT_EQ(spoken(card->copyButton()), "Copy");
    auto* bare = show(Json{{"recipient", "Grace"}, {"body", 7}});
    EXPECT_EQ(keyed(bare, "veska-referral-recipient"), nullptr);
    EXPECT_EQ(bare->clipboardText(), "");
}

TEST_F(ReferralNoteEditorTest, OnlyTheKnownRewriteActionIsOffered) {
    const std::vector<std::pair<Json, bool>> cases{{Json::array({"copy"}), false},
                                                   {Json::array({"share"}), false},
                                                   {Json::array({nullptr, "regenerate"}), true},
                                                   {Json("regenerate"), true},
                                                   {Json(), true}};
    for (const auto& [actions, offered] : cases) {
        Json data = note();
        if (!actions.is_null()) data["actions"] = actions;
        auto* card = show(data);
        EXPECT_EQ(card->offersRewrite(), offered) << actions.dump();
        EXPECT_EQ(card->rewriteButton() != nullptr, offered) << actions.dump();
        EXPECT_TRUE(card->copyButton());
    }
}

TEST_F(ReferralNoteEditorTest, CopyPutsTheTrimmedSubjectAndBodyOnTheClipboardUntilTheNextEdit) {
    auto* card = show(note());
    card->copyButton()->clicked();
    pump();
    ASSERT_EQ(clipboard->copied.size(), 1u);
    EXPECT_EQ(clipboard->copied[0], "Referral: crown #3\n\nDear Dr Liu,\n\nPlease see this patient.");
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(card->copied());
    EXPECT_EQ(labelText(card, "veska-referral-copied"), VeskaReferralNoteEditor::kCopied);
    // One character typed takes the line away; copying again brings it back.
    card->bodyField().get_buffer()->insert_at_cursor("x");
    EXPECT_FALSE(card->copied());
    EXPECT_EQ(labelText(card, "veska-referral-copied"), "(none)");
    card->subjectField().set_text("   ");
    card->copyButton()->clicked();
    pump();
    ASSERT_EQ(clipboard->copied.size(), 2u);
    EXPECT_NE(clipboard->copied[1].find('x'), std::string::npos);
    EXPECT_EQ(clipboard->copied[1].find("Referral"), std::string::npos);
    EXPECT_TRUE(card->copied());
    // A subject with an empty body.
    card->subjectField().set_text("Only a subject");
    card->bodyField().get_buffer()->set_text("  ");
    EXPECT_EQ(card->clipboardText(), "Only a subject\n\n");
}

TEST_F(ReferralNoteEditorTest, AFailedCopyLeavesTheCardUncopied) {
    clipboard->works = false;
    auto* card = show(note());
    card->copyButton()->clicked();
    pump();
    EXPECT_FALSE(card->copied());
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(labelText(card, "veska-referral-copied"), "(none)");
}

TEST_F(ReferralNoteEditorTest, RewriteSendsTheEditedTrimmedTextsAndKeepsTheFields) {
    auto* card = show(note());
    card->subjectField().set_text("  New subject ");
    card->bodyField().get_buffer()->set_text(" Edited body \n");
    card->rewriteButton()->clicked();
    pump();
    ASSERT_EQ(rewrites.size(), 1u);
    EXPECT_EQ(rewrites[0].dump(), Json({{"subject", "New subject"}, {"body", "Edited body"}, {"deliverVia", "copy"}}).dump());
    EXPECT_EQ(card->subjectField().get_text(), "  New subject ");
    EXPECT_TRUE(clipboard->copied.empty());
}

TEST(ReferralNoteSchema, TheCatalogItemDescribesAndChecksTheData) {
    const auto item = buildReferralNoteEditorItem(DentalCatalogOperations{});
    EXPECT_EQ(item.name, "ReferralNoteEditor");
    EXPECT_EQ(item.dataSchema["required"], Json{"body"});
    EXPECT_EQ(item.dataSchema["properties"]["recipient"]["required"], Json{"name"});
    EXPECT_EQ(item.dataSchema["properties"]["recipient"]["description"], "Who the note is for.");
    EXPECT_EQ(item.dataSchema["properties"]["deliverVia"]["enum"], Json{"copy"});
    EXPECT_EQ(item.dataSchema["properties"]["actions"]["items"]["enum"], (Json{"regenerate", "copy"}));
    Json keys = Json::array();
    for (auto it = item.dataSchema["properties"].begin(); it != item.dataSchema["properties"].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (Json{"recipient", "subject", "body", "deliverVia", "actions"}));
    EXPECT_FALSE(platform::genui::validateSchema(item.dataSchema, note()));
    Json wrong = note();
    wrong["deliverVia"] = "email";
    EXPECT_TRUE(platform::genui::validateSchema(item.dataSchema, wrong));
}

}  // namespace
}  // namespace quorvane
