// The submission rubric: how it reads its criteria and numbers, the score
// checks and the total line, the arguments it previews and its schema; then
// the card under the test display: the attestation gating the review, a
// refused preview, an expired token, "Edit scores" off while a grade is
// being recorded and the tick cleared when the grader goes back.
#include <gtkmm/entry.h>

#include "app/views/veska_chat/genui/components/submission_rubric.h"
#include "app/views/veska_chat/genui/veska_action_card.h"
#include "app/views/veska_chat/genui/veska_preview.h"
#include "platform/genui/json_schema.h"
#include "tests/app/views/veska_chat/veska_card_test_support.h"
#include "tests/platform/ui/ui_test_support.h"

namespace quorvane {
namespace {

using namespace veska_card_test;

Json rubric() {
    return Json{{"submissionId", " sub-1 "},
                {"studentName", "Sam Okafor"},
                {"criteria", Json::array({{{"id", "margin"}, {"label", "Margin quality"}, {"max", 10}, {"score", 12}},
                                          {{"id", "taper"}, {"label", " "}, {"max", "10"}, {"score", 2.5},
                                           {"comment", " Slightly over-tapered "}}})},
                {"overall", "Good work"},
                {"submitTool", " grade_submission "},
                {"attestation", "I graded this myself."}};
}

TEST(SubmissionRubricReading, CriteriaNumbersAndFormatting) {
    const std::vector<std::tuple<Json, double, std::optional<double>>> maxima{
        {Json{{"id", "a"}, {"max", "10"}}, 10, std::nullopt},
        {Json{{"id", "a"}, {"max", 0}}, 1, std::nullopt},
        {Json{{"id", "a"}, {"max", -4}}, 1, std::nullopt},
        {Json{{"id", "a"}}, 1, std::nullopt},
        {Json{{"id", "a"}, {"max", "ten"}}, 1, std::nullopt},
        {Json{{"id", "a"}, {"max", 10}, {"score", 12}}, 10, 10},
        {Json{{"id", "a"}, {"max", 10}, {"score", -2}}, 10, 0},
        {Json{{"id", "a"}, {"max", 10}, {"score", " 3.0 "}}, 10, 3},
        {Json{{"id", "a"}, {"max", 10}, {"score", true}}, 10, std::nullopt}};
    for (const auto& [element, max, score] : maxima) {
        const auto c = VeskaRubricCriterion::fromJson(element);
        ASSERT_TRUE(c) << element.dump();
        EXPECT_EQ(c->max, max) << element.dump();
        EXPECT_EQ(c->score, score) << element.dump();
        EXPECT_EQ(c->label, "a");
    }
    EXPECT_FALSE(VeskaRubricCriterion::fromJson(Json{{"id", "  "}, {"max", 3}}));
    EXPECT_FALSE(VeskaRubricCriterion::fromJson(Json("margin")));
    const auto list = veskaRubricCriteria(Json::array({{{"id", "x"}, {"label", "First"}}, {{"id", "x"}, {"label", "Second"}}, 7}));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].label, "First");
    EXPECT_TRUE(veskaRubricCriteria(Json("rows")).empty());

    const std::vector<std::pair<double, std::string>> formats{{4.0, "4"}, {2.5, "2.5"}, {0, "0"}, {15.5, "15.5"}, {0.1, "0.1"}};
    for (const auto& [value, text] : formats) EXPECT_EQ(veskaRubricFormat(value), text);
    const std::vector<std::pair<std::string, std::optional<double>>> parses{
        {" 7 ", 7}, {"8.5", 8.5}, {"+3", 3}, {"-1", -1}, {"", std::nullopt}, {"seven", std::nullopt},
        {"7 points", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}};
    for (const auto& [text, value] : parses) EXPECT_EQ(veskaRubricParse(text), value) << text;
}

TEST(SubmissionRubricReading, ScoreChecksSayWhatIsWrong) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"  ", "Enter a score out of 10."},
        {"abc", "Enter a number."},
        {"-0.5", "Scores cannot be negative."},
        {"10.5", "The most this is worth is 10."},
        {"10", std::nullopt},
        {" 0 ", std::nullopt},
        {"7.25", std::nullopt}};
    for (const auto& [text, message] : cases) EXPECT_EQ(VeskaSubmissionRubric::validateScore(text, 10), message) << text;
    EXPECT_EQ(VeskaSubmissionRubric::validateScore("3", 2.5), "The most this is worth is 2.5.");
}

class SubmissionRubricTest : public UiTest {
protected:
    VeskaSubmissionRubric* show(const Json& data, VeskaPreviewTool preview = {}, VeskaRunTool run = {}) {
        auto* card = Gtk::make_managed<VeskaSubmissionRubric>(data, std::move(preview), std::move(run));
        content->pack_start(*card, Gtk::PACK_SHRINK);
        window->show_all();
        pump();
        return card;
    }
    std::vector<Json> previewed;
};

TEST_F(SubmissionRubricTest, TheCardShowsItsCriteriaAndTheTotalFollowsTheScores) {
    auto* card = show(rubric());
    EXPECT_TRUE(card->usable());
    EXPECT_TRUE(shows(card, "Grade Sam Okafor\u2019s submission"));
    // Suggestions clamped into range; a blank label reads as the id.
    EXPECT_EQ(card->scoreField("margin")->get_text(), "10");
    EXPECT_EQ(card->scoreField("taper")->get_text(), "2.5");
    EXPECT_EQ(card->commentField("taper")->get_text(), "Slightly over-tapered");
    EXPECT_EQ(spoken(card->scoreField("margin")), "Score out of 10");
    EXPECT_EQ(spoken(card->commentField("margin")), "Comment (optional)");
    EXPECT_EQ(spoken(card->scoreField("margin")->get_parent()->get_parent()), "Margin quality, out of 10");
    EXPECT_EQ(spoken(card->scoreField("taper")->get_parent()->get_parent()), "taper, out of 10");
    EXPECT_EQ(labelText(card, "veska-rubric-total"), "12.5 of 20 points");
    const std::vector<std::tuple<std::string, std::string, std::string>> totals{
        {"", "8.5", "Out of 20 points"}, {"7", "8.5", "15.5 of 20 points"}, {"12", "8", "20 of 20 points"},
        {"x", "1", "Out of 20 points"}};
    for (const auto& [a, b, line] : totals) {
        card->scoreField("margin")->set_text(a);
        card->scoreField("taper")->set_text(b);
        EXPECT_EQ(labelText(card, "veska-rubric-total"), line) << a << " " << b;
    }
    EXPECT_EQ(spoken(&card->attestTick()), "I graded this myself.");
}

TEST_F(SubmissionRubricTest, WithoutAnAttestationOrCriteriaNothingCanBeGraded) {
    Json silent = rubric();
    silent["attestation"] = "   ";
    auto* blocked = show(silent);
    EXPECT_FALSE(blocked->usable());
    EXPECT_EQ(labelText(blocked, "veska-rubric-blocked"), VeskaSubmissionRubric::kNoAttestation);
    EXPECT_EQ(keyed(blocked, "veska-rubric-submit"), nullptr);
    Json empty = rubric();
    empty["criteria"] = Json::array({{{"label", "no id"}}});
    empty.erase("studentName");
    auto* nothing = show(empty);
    EXPECT_EQ(labelText(nothing, "veska-rubric-blocked"), VeskaSubmissionRubric::kNothingToGrade);
    EXPECT_TRUE(shows(nothing, "Grade submission"));
}

TEST_F(SubmissionRubricTest, ReviewWaitsForTheTickAndTheScoresAndSendsTheArgumentsInOrder) {
    auto* card = show(rubric(), answering(previewed));
    EXPECT_FALSE(card->submitButton()->get_sensitive());
    EXPECT_TRUE(keyed(card, "veska-rubric-attest-hint")->get_visible());
    card->submit().ignore();
    pump();
    EXPECT_TRUE(previewed.empty());
    card->attestTick().set_active(true);
    pump();
    EXPECT_TRUE(card->submitButton()->get_sensitive());
    EXPECT_FALSE(keyed(card, "veska-rubric-attest-hint")->get_visible());
    // An invalid score stops it, with its sentence under the field.
    card->scoreField("margin")->set_text("11");
    card->submitButton()->clicked();
    pump();
    EXPECT_TRUE(previewed.empty());
    EXPECT_EQ(labelText(card, "veska-rubric-score-error-margin"), "The most this is worth is 10.");
    // The sentence stays until the next press.
    card->scoreField("margin")->set_text("9");
    EXPECT_EQ(labelText(card, "veska-rubric-score-error-margin"), "The most this is worth is 10.");
    card->commentField("margin")->set_text("   ");
    card->overallField().get_buffer()->set_text("  ");
    card->submitButton()->clicked();
    pump();
    ASSERT_EQ(previewed.size(), 1u);
    EXPECT_EQ(previewed[0].dump(),
              Json({{"submission_id", "sub-1"},
                    {"scores", Json::array({{{"criterion_id", "margin"}, {"score", 9}},
                                            {{"criterion_id", "taper"}, {"score", 2.5}, {"comment", "Slightly over-tapered"}}})},
                    {"attestation", "I graded this myself."}})
                  .dump());
    EXPECT_EQ(labelText(card, "veska-rubric-score-error-margin"), "(none)");
    EXPECT_EQ(card->phase(), VeskaWritePhase::confirming);
    EXPECT_EQ(labelText(card, "veska-rubric-preview-note"), VeskaSubmissionRubric::kPreviewNote);
    EXPECT_FALSE(card->scoreField("margin")->get_sensitive());
    EXPECT_FALSE(card->attestTick().get_sensitive());

    // A blank submission id is left out; the attestation always goes.
    Json bare = rubric();
    bare["submissionId"] = "";
    previewed.clear();
    auto* other = show(bare, answering(previewed));
    other->attestTick().set_active(true);
    other->overallField().get_buffer()->set_text(" Neat margins ");
    other->submitButton()->clicked();
    pump();
    ASSERT_EQ(previewed.size(), 1u);
    EXPECT_FALSE(previewed[0].contains("submission_id"));
    EXPECT_EQ(previewed[0]["overall"], "Neat margins");
    EXPECT_EQ(previewed[0]["scores"][0]["score"], 10);
}

TEST_F(SubmissionRubricTest, ARefusedPreviewKeepsTheTickAndTheScores) {
    auto* card = show(rubric(), refusing());
    card->attestTick().set_active(true);
    card->scoreField("margin")->set_text("6");
    card->submitButton()->clicked();
    pump();
    EXPECT_EQ(card->phase(), VeskaWritePhase::editing);
    EXPECT_EQ(labelText(card, "veska-rubric-error"), VeskaPreviewOutcome::kUnusable);
    EXPECT_TRUE(card->attested());
    EXPECT_EQ(card->scoreField("margin")->get_text(), "6");
    EXPECT_TRUE(card->submitButton()->get_sensitive());
    // A blank tool name is refused without asking.
    Json noTool = rubric();
    noTool["submitTool"] = " ";
    auto* other = show(noTool, answering(previewed));
    other->attestTick().set_active(true);
    other->submitButton()->clicked();
    pump();
    EXPECT_TRUE(previewed.empty());
    EXPECT_EQ(other->error(), VeskaPreviewOutcome::kNoTool);
}

TEST_F(SubmissionRubricTest, EditScoresClearsTheTickAndIsOffWhileTheGradeIsBeingRecorded) {
    platform::Promise<VeskaToolResult> running;
    int runs = 0;
    auto* card = show(rubric(), answering(previewed), [&](std::string, Json, std::optional<std::string>) {
        if (++runs > 1) return running.future();
        VeskaToolResult expired;
        expired.error = "confirmation_expired";
        return platform::Future<VeskaToolResult>::ready(expired);
    });
    card->attestTick().set_active(true);
    card->submitButton()->clicked();
    pump();
    ASSERT_TRUE(card->actionCard());
    // An expired token: the action card says so and "Edit scores" leads back.
    card->actionCard()->confirm();
    pump();
    EXPECT_EQ(card->phase(), VeskaWritePhase::confirming);
    EXPECT_TRUE(shows(card, "Ask Veska again"));
    ASSERT_TRUE(card->editButton()->get_visible());
    card->editButton()->clicked();
    pump();
    EXPECT_EQ(card->phase(), VeskaWritePhase::editing);
    EXPECT_FALSE(card->attested());
    EXPECT_FALSE(card->attestTick().get_active());
    EXPECT_FALSE(card->submitButton()->get_sensitive());
    EXPECT_TRUE(keyed(card, "veska-rubric-attest-hint")->get_visible());
    EXPECT_EQ(card->actionCard(), nullptr);

    // Ticked again, previewed and confirmed: while it is recorded the way
    // back is off, and the result still lands.
    card->attestTick().set_active(true);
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
    ok.summary = "The grade is recorded.";
    running.setValue(ok);
    pump();
    EXPECT_EQ(card->phase(), VeskaWritePhase::done);
    EXPECT_FALSE(card->editButton()->get_visible());
    EXPECT_FALSE(card->submitButton()->get_visible());
    EXPECT_TRUE(keyed(card, "veska-rubric-preview-note")->get_visible());
    EXPECT_FALSE(card->scoreField("taper")->get_sensitive());
}

TEST_F(SubmissionRubricTest, ACardGoneBeforeItsPreviewAnswersIsLeftAlone) {
    platform::Promise<std::optional<VeskaToolProposal>> answer;
    auto* card = new VeskaSubmissionRubric(rubric(), [&](std::string, Json) { return answer.future(); }, {});
    content->pack_start(*card, Gtk::PACK_SHRINK);
    window->show_all();
    card->attestTick().set_active(true);
    card->submitButton()->clicked();
    pump();
    EXPECT_EQ(card->phase(), VeskaWritePhase::previewing);
    EXPECT_FALSE(card->submitButton()->get_sensitive());
    content->remove(*card);
    delete card;
    answer.setValue(proposalOf("grade_submission", Json::object()));
    pump();
    SUCCEED();
}

TEST(SubmissionRubricSchema, TheCatalogItemDescribesAndChecksTheData) {
    const auto item = buildSubmissionRubricItem(DentalCatalogOperations{});
    EXPECT_EQ(item.name, "SubmissionRubric");
    EXPECT_EQ(item.dataSchema["required"], (Json{"submissionId", "studentName", "criteria", "submitTool", "attestation"}));
    EXPECT_EQ(item.dataSchema["properties"]["criteria"]["items"]["required"], (Json{"id", "label", "max"}));
    EXPECT_EQ(item.dataSchema["properties"]["criteria"]["items"]["properties"]["label"]["description"],
              "What is being assessed, e.g. \"Margin quality\".");
    EXPECT_EQ(item.dataSchema["properties"]["attestation"]["description"],
              "The exact sentence the grader must agree to before the grade can be submitted. Shown verbatim; never "
              "summarised.");
    Json good = rubric();
    good["criteria"][1]["max"] = 10;
    EXPECT_FALSE(platform::genui::validateSchema(item.dataSchema, good));
    Json missing = good;
    missing.erase("attestation");
    EXPECT_TRUE(platform::genui::validateSchema(item.dataSchema, missing));
}

}  // namespace
}  // namespace quorvane
