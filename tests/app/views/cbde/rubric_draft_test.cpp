// The rubric draft: every operation, the keys of new questions, the schema
// it writes and each of its checks with its exact message.
#include <gtest/gtest.h>

#include "app/views/cbde/rubrics/rubric_draft.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

CaseReviewTemplate templateOf(CbdeTemplateKind kind, Json fields) {
    CaseReviewTemplate t;
    t.name = "Crown grading";
    t.procedureCategoryId = "crown_prep";
    t.kind = kind;
    t.epaDomain = "care_plan";
    t.schemaJson = CbdeFormSchema::fromJson(Json{{"version", 3}, {"fields", std::move(fields)}});
    return t;
}

Json signoffField() {
    return {{"key", "competency_signoff"}, {"type", "select"}, {"label", "Sign-off"}, {"required", true},
            {"options", {"signed_off", "needs_work", "honors"}}};
}

RubricDraft threeQuestions() {
    return RubricDraft::fromTemplate(templateOf(
        CbdeTemplateKind::faculty,
        Json::array({signoffField(), Json{{"key", "prep"}, {"type", "likert5"}, {"label", "Preparation"}},
                     Json{{"key", "notes"}, {"type", "longtext"}, {"label", "Notes"}, {"max_chars", 200}}})));
}

std::vector<std::string> messages(const std::vector<RubricIssue>& issues) {
    std::vector<std::string> out;
    for (const auto& i : issues) out.push_back(i.message);
    return out;
}

TEST(SlugForKey, TurnsQuestionTextIntoAKeyCandidate) {
    struct Row {
        std::string text;
        std::string key;
    };
    const std::string sixty(60, 'a');
    const std::string underscoreAt48 = std::string(47, 'a') + " b" + std::string(10, 'c');
    for (const Row& r : std::vector<Row>{{"Overall Performance!", "overall_performance"},
                                         {"2nd attempt", "q_2nd_attempt"},
                                         {"?!...", ""},
                                         {"", ""},
                                         {"  Pain -- score  ", "pain_score"},
                                         {"Émail", "mail"},
                                         {sixty, std::string(48, 'a')},
                                         {underscoreAt48, std::string(47, 'a')}}) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(slugForKey(r.text), r.key);
    }
}

TEST(RubricDefaultFailValues, PicksTheNegativeAnswersElseTheLast) {
    struct Row {
        std::vector<std::string> options;
        std::vector<std::string> fails;
    };
    for (const Row& r : std::vector<Row>{{{"Yes", "No"}, {"No"}},
                                         {{" Yes ", " no ", "Not seen", "Nominal"}, {"no", "Not seen", "Nominal"}},
                                         {{"Meets", "Partly", "Does not meet"}, {"Does not meet"}},
                                         {{"No", "None"}, {"None"}},
                                         {{"Pass", " Fail "}, {"Fail"}},
                                         {{"No"}, {}},
                                         {{"Only"}, {}},
                                         {{}, {}}}) {
        std::string trace;
        for (const auto& o : r.options) trace += "[" + o + "]";
        SCOPED_TRACE(trace);
        EXPECT_EQ(rubricDefaultFailValues(r.options), r.fails);
    }
}

TEST(RubricDraftConversion, ATemplateBecomesADraftAndBackWithItsKeys) {
    const RubricDraft d = threeQuestions();
    EXPECT_EQ(d.name, "Crown grading");
    EXPECT_EQ(d.kind, CbdeTemplateKind::faculty);
    EXPECT_EQ(d.schemaVersion, 3);
    EXPECT_EQ(d.epaDomain, "care_plan");
    ASSERT_EQ(d.fields.size(), 3u);
    EXPECT_EQ(d.fields[2].localId, 2);
    EXPECT_EQ(d.fields[1].key, "prep");
    const CbdeFormSchema s = d.toSchema();
    EXPECT_EQ(s.version, 3);
    EXPECT_EQ(s.fields[2].key, "notes");
    EXPECT_EQ(s.fields[2].maxChars, 200);
    // A changed text never changes a loaded key.
    auto prep = d.fields[1].copyWith({.label = std::string("Preparation design")});
    EXPECT_EQ(d.replaceField(prep).toSchema().fields[1].key, "prep");
}

TEST(RubricDraftConversion, AQuestionOfAnUnknownTypeIsPublishedAsItCame) {
    const Json rating{{"key", "shade"}, {"type", "rating"}, {"label", "Shade"}, {"stars", 5}, {"required", true}};
    const RubricDraft d = RubricDraft::fromTemplate(templateOf(CbdeTemplateKind::self, Json::array({rating})));
    ASSERT_TRUE(d.fields[0].unknownType());
    const CbdeFieldSchema out = d.toSchema().fields[0];
    EXPECT_FALSE(out.type);
    EXPECT_EQ(out, CbdeFieldSchema::fromJson(rating));
    EXPECT_TRUE(out.toJson()["type"].is_null());
    EXPECT_TRUE(d.validate(EpaFramework::defaults().allowedKeys()).empty());
}

TEST(RubricDraftOperations, LocalIdsAddDuplicateMoveRemoveAndReplace) {
    RubricDraft d = threeQuestions();
    EXPECT_EQ(d.nextLocalId(), 3);
    d = d.removeField(2).addField(CbdeFieldType::select);
    EXPECT_EQ(d.fields.back().localId, 2);
    EXPECT_EQ(d.fields.back().options, (std::vector<std::string>{"Option 1"}));
    EXPECT_FALSE(d.fields.back().key);
    EXPECT_TRUE(d.addField(CbdeFieldType::text).fields.back().options.empty());
    // The sign-off question stays and is not copied; it moves like any.
    EXPECT_EQ(d.removeField(0), d);
    EXPECT_EQ(d.duplicateField(0), d);
    EXPECT_EQ(d.duplicateField(99), d);
    const RubricDraft moved = d.moveField(0, 99);
    EXPECT_EQ(moved.fields.back().key, "competency_signoff");
    EXPECT_EQ(d.moveField(-1, 0), d);
    EXPECT_EQ(d.moveField(3, 0), d);
    EXPECT_EQ(d.moveField(1, 1), d);
    const RubricDraft copied = d.duplicateField(1);
    ASSERT_EQ(copied.fields.size(), 4u);
    EXPECT_EQ(copied.fields[2].label, "Preparation (copy)");
    EXPECT_EQ(copied.fields[2].localId, 3);
    EXPECT_FALSE(copied.fields[2].key);
    const RubricDraft blank = d.addField(CbdeFieldType::text);
    EXPECT_EQ(blank.duplicateField(blank.fields.back().localId).fields.back().label, "");
    RubricDraft none = RubricDraft::fromTemplate(templateOf(CbdeTemplateKind::self, Json::array({Json{{"key", "a"}, {"type", "text"}}})));
    EXPECT_EQ(none.removeField(0).nextLocalId(), 0);
    auto changed = d.fields[1].copyWith({.scaleKind = std::string("entrustment"), .clearScaleKind = true});
    EXPECT_FALSE(changed.scaleKind);
    EXPECT_EQ(d.replaceField(changed).fields[1], changed);
    RubricFieldDraft stranger;
    stranger.localId = 42;
    EXPECT_EQ(d.replaceField(stranger), d);
    const RubricDraft renamed = d.copyWith({.name = std::string("New"), .epaDomain = std::string("x"), .clearEpaDomain = true});
    EXPECT_EQ(renamed.name, "New");
    EXPECT_FALSE(renamed.epaDomain);
    EXPECT_EQ(renamed.kind, d.kind);
}

TEST(RubricDraftOperations, AnEntrustmentQuestionNamesItsDomain) {
    const RubricDraft d = RubricDraft::fromTemplate(templateOf(CbdeTemplateKind::self, Json::array()));
    struct Row {
        std::optional<std::string> key;
        std::optional<std::string> label;
        std::string text;
    };
    for (const Row& r : std::vector<Row>{{std::nullopt, std::nullopt, ""},
                                         {"care_plan", std::nullopt, "Entrustment: Care Plan"},
                                         {"care_plan", "Plan it", "Entrustment: Plan it"},
                                         {"epa_9", std::nullopt, "Entrustment: epa_9"}}) {
        const RubricFieldDraft f = d.addEntrustmentField(r.key, r.label).fields.back();
        EXPECT_EQ(f.label, r.text);
        EXPECT_TRUE(f.isEntrustment());
        EXPECT_TRUE(f.required);
        EXPECT_EQ(f.scaleLabels, rubricEntrustmentLevels());
        EXPECT_EQ(f.epaDomain, r.key);
    }
}

TEST(RubricDraftKeys, NewQuestionsTakeFreeSlugs) {
    RubricDraft d = RubricDraft::fromTemplate(templateOf(CbdeTemplateKind::self, Json::array()));
    d = d.addField(CbdeFieldType::text).addField(CbdeFieldType::text);
    d = d.replaceField(d.fields[0].copyWith({.label = std::string("Pain score")}));
    d = d.replaceField(d.fields[1].copyWith({.label = std::string("Pain score")}));
    auto keys = d.resolveKeys();
    EXPECT_EQ(keys[0], "pain_score");
    EXPECT_EQ(keys[1], "pain_score_2");
    RubricDraft loaded = RubricDraft::fromTemplate(
        templateOf(CbdeTemplateKind::self, Json::array({Json{{"key", "pain_score"}, {"type", "text"}, {"label", "Old"}}})));
    loaded = loaded.addField(CbdeFieldType::text).addField(CbdeFieldType::text);
    loaded = loaded.replaceField(loaded.fields[1].copyWith({.label = std::string("Pain score")}));
    loaded = loaded.replaceField(loaded.fields[2].copyWith({.label = std::string("Pain score")}));
    keys = loaded.resolveKeys();
    EXPECT_EQ(keys[0], "pain_score");
    EXPECT_EQ(keys[1], "pain_score_2");
    EXPECT_EQ(keys[2], "pain_score_3");
    // Nothing usable in the text: the position.
    RubricDraft blank = RubricDraft::fromTemplate(templateOf(CbdeTemplateKind::self, Json::array()));
    for (int i = 0; i < 5; ++i) blank = blank.addField(CbdeFieldType::text);
    blank = blank.replaceField(blank.fields[4].copyWith({.label = std::string("?!")}));
    EXPECT_EQ(blank.resolveKeys()[4], "question_5");
    // A suffix keeps the key within 64 characters.
    const std::string long48(48, 'k');
    RubricDraft full = RubricDraft::fromTemplate(templateOf(CbdeTemplateKind::self, Json::array({Json{{"key", long48}, {"type", "text"}}})));
    full = full.addField(CbdeFieldType::text);
    full = full.replaceField(full.fields[1].copyWith({.label = long48}));
    EXPECT_EQ(full.resolveKeys()[1], long48 + "_2");
}

TEST(RubricDraftSchema, CriticalItemsScaleLabelsAndTrimming) {
    RubricDraft d = RubricDraft::fromTemplate(templateOf(CbdeTemplateKind::self, Json::array()));
    d = d.addField(CbdeFieldType::select).addField(CbdeFieldType::likert5).addField(CbdeFieldType::multiselect);
    d = d.replaceField(d.fields[0].copyWith({.label = std::string("  Asepsis "),
                                             .options = std::vector<std::string>{"Yes", " No "},
                                             .hint = std::string("  "),
                                             .codaCode = std::string(" 2-23 "),
                                             .critical = true,
                                             .criticalFailValues = std::vector<std::string>{"No", "Maybe"}}));
    d = d.replaceField(d.fields[1].copyWith({.scaleLabels = std::vector<std::string>{"", " ", "", "", ""},
                                             .scaleKind = std::string("entrustment")}));
    d = d.replaceField(d.fields[2].copyWith({.critical = true}));
    const CbdeFormSchema s = d.toSchema();
    EXPECT_EQ(s.fields[0].label, "Asepsis");
    EXPECT_EQ(s.fields[0].options, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(s.fields[0].criticalFailValues, (std::vector<std::string>{"No"}));
    EXPECT_TRUE(s.fields[0].required);
    EXPECT_TRUE(s.fields[0].critical);
    EXPECT_FALSE(s.fields[0].hint);
    EXPECT_EQ(s.fields[0].codaCode, "2-23");
    EXPECT_TRUE(s.fields[1].scaleLabels.empty());
    EXPECT_EQ(s.fields[1].scaleKind, "entrustment");
    EXPECT_FALSE(s.fields[2].critical);
    EXPECT_TRUE(s.fields[2].criticalFailValues.empty());
    EXPECT_FALSE(s.fields[2].required);
}

TEST(RubricDraftValidation, EachCheckWithItsMessage) {
    const std::set<std::string> allowed = EpaFramework::defaults().allowedKeys();
    struct Row {
        const char* what;
        std::function<RubricDraft(RubricDraft)> edit;
        std::vector<std::string> issues;
    };
    auto q = [](RubricDraft d, std::size_t i, RubricFieldDraft::Changes c) {
        return d.replaceField(d.fields[i].copyWith(c));
    };
    const std::vector<Row> rows = {
        {"sound", [](RubricDraft d) { return d; }, {}},
        {"blank name", [](RubricDraft d) { return d.copyWith({.name = std::string("  ")}); }, {"Name the rubric."}},
        {"no category", [](RubricDraft d) { return d.copyWith({.procedureCategoryId = std::string("")}); },
         {"Choose a procedure category."}},
        {"no EPA of the rubric's", [](RubricDraft d) { return d.copyWith({.epaDomain = std::string("nope")}); },
         {"Choose a valid EPA."}},
        {"a bad loaded key",
         [](RubricDraft d) {
             d.fields[1].key = "1x";
             return d;
         },
         {"Q2: Its internal key \"1x\" is invalid."}},
        {"a repeated loaded key",
         [](RubricDraft d) {
             d.fields[2].key = "prep";
             return d;
         },
         {"Q3: Its internal key \"prep\" is used by another question."}},
        {"no text", [&](RubricDraft d) { return q(d, 1, {.label = std::string(" ")}); }, {"Q2: Enter the question text."}},
        {"long text", [&](RubricDraft d) { return q(d, 1, {.label = std::string(301, 'a')}); },
         {"Q2: Question text is over 300 characters."}},
        {"long help", [&](RubricDraft d) { return q(d, 1, {.hint = std::string(1001, 'a')}); },
         {"Q2: Help text is over 1000 characters."}},
        {"long CODA", [&](RubricDraft d) { return q(d, 1, {.codaCode = std::string(65, 'a')}); },
         {"Q2: CODA code is over 64 characters."}},
        {"options",
         [&](RubricDraft d) {
             return q(d.addField(CbdeFieldType::select), 3,
                      {.label = std::string("Pick"), .options = std::vector<std::string>{"a", " a", "", std::string(201, 'x')}});
         },
         {"Q4: Options cannot be blank.", "Q4: Options must be unique.", "Q4: Options are limited to 200 characters."}},
        {"no options",
         [&](RubricDraft d) {
             return q(d.addField(CbdeFieldType::multiselect), 3,
                      {.label = std::string("Pick"), .options = std::vector<std::string>{}});
         },
         {"Q4: Add at least one option."}},
        {"a question's EPA", [&](RubricDraft d) { return q(d, 1, {.epaDomain = std::string("nope")}); },
         {"Q2: Choose a valid EPA."}},
        {"critical multiselect",
         [&](RubricDraft d) { return q(d.addField(CbdeFieldType::multiselect), 3, {.label = std::string("M"), .critical = true}); },
         {"Q4: Only single-choice questions can be critical."}},
        {"critical without fail values",
         [&](RubricDraft d) {
             return q(d.addField(CbdeFieldType::select), 3,
                      {.label = std::string("S"), .options = std::vector<std::string>{"a", "b"}, .critical = true});
         },
         {"Q4: Pick the answer(s) that fail this critical item."}},
        {"critical all failing",
         [&](RubricDraft d) {
             return q(d.addField(CbdeFieldType::select), 3,
                      {.label = std::string("S"), .options = std::vector<std::string>{"a", "b"}, .critical = true,
                       .criticalFailValues = std::vector<std::string>{"a", "b"}});
         },
         {"Q4: A critical item needs at least one passing answer."}},
        {"some scale labels", [&](RubricDraft d) { return q(d, 1, {.scaleLabels = std::vector<std::string>{"Low", "", "", "", "High"}}); },
         {"Q2: Label all five scale points, or none."}},
        {"no scale labels", [&](RubricDraft d) { return q(d, 1, {.scaleLabels = std::vector<std::string>{"", "", "", "", ""}}); }, {}},
        {"an entrustment level missing",
         [&](RubricDraft d) {
             return q(d, 1, {.scaleLabels = std::vector<std::string>{"a", "b", "c", "d", ""}, .scaleKind = std::string("entrustment")});
         },
         {"Q2: Name all five entrustment levels."}},
        {"a long scale label",
         [&](RubricDraft d) { return q(d, 1, {.scaleLabels = std::vector<std::string>{"a", "b", "c", "d", std::string(201, 'e')}}); },
         {"Q2: Scale labels are limited to 200 characters."}},
        {"a limit of 0", [&](RubricDraft d) { return q(d, 2, {.maxChars = 0}); }, {"Q3: Character limit must be a positive number."}},
        {"an optional sign-off", [&](RubricDraft d) { return q(d, 0, {.required = false}); },
         {"The sign-off question must stay a required single choice including signed_off and needs_work."}},
        {"a sign-off without needs work",
         [&](RubricDraft d) { return q(d, 0, {.options = std::vector<std::string>{"signed_off", "honors"}}); },
         {"The sign-off question must stay a required single choice including signed_off and needs_work."}},
        {"no sign-off",
         [](RubricDraft d) {
             d.fields.erase(d.fields.begin());
             return d;
         },
         {"Faculty rubrics need the competency sign-off question."}},
        {"no questions",
         [](RubricDraft d) {
             d.fields.clear();
             return d;
         },
         {"Add at least one question.", "Faculty rubrics need the competency sign-off question."}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(messages(r.edit(threeQuestions()).validate(allowed)), r.issues);
    }
    // Issues of a question carry its local id; the rubric's carry none.
    auto issues = threeQuestions().copyWith({.name = std::string("")}).replaceField(
        threeQuestions().fields[1].copyWith({.label = std::string("")})).validate(allowed);
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_FALSE(issues[0].localId);
    EXPECT_EQ(issues[1].localId, 1);
    // A self rubric needs no sign-off question.
    RubricDraft self = threeQuestions();
    self.kind = CbdeTemplateKind::self;
    self.fields.erase(self.fields.begin());
    EXPECT_TRUE(self.validate(allowed).empty());
    // More than 100 questions.
    RubricDraft big = threeQuestions();
    for (int i = 0; i < 98; ++i) big = big.addField(CbdeFieldType::boolean);
    for (auto& f : big.fields)
        if (f.label.empty()) f.label = "Yes or no";
    EXPECT_EQ(messages(big.validate(allowed)), (std::vector<std::string>{"A rubric can have at most 100 questions."}));
}

}  // namespace
}  // namespace quorvane
