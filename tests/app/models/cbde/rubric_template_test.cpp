// The rubric records' readers and writers, key by key, the critical-item
// test and the EPA framework's lookups.
#include <gtest/gtest.h>

#include "app/models/cbde/rubric_template.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

TEST(CbdeWire, BothEnumerationsCompareTheWireTextExactly) {
    EXPECT_EQ(cbdeFieldTypeFromWire("likert5"), CbdeFieldType::likert5);
    EXPECT_EQ(cbdeFieldTypeFromWire("date"), CbdeFieldType::date);
    EXPECT_EQ(cbdeFieldTypeFromWire("Text"), std::nullopt);
    EXPECT_EQ(cbdeFieldTypeFromWire(" text"), std::nullopt);
    EXPECT_EQ(cbdeFieldTypeFromWire(std::nullopt), std::nullopt);
    EXPECT_EQ(cbdeTemplateKindFromWire("faculty"), CbdeTemplateKind::faculty);
    EXPECT_EQ(cbdeTemplateKindFromWire("Faculty"), std::nullopt);
    EXPECT_EQ(cbdeTemplateKindFromWire(std::nullopt), std::nullopt);
}

TEST(CaseReviewTemplateJson, EachKeyReadsByItsRule) {
    struct Row {
        const char* what;
        Json json;
        std::function<void(const CaseReviewTemplate&)> check;
    };
    const std::vector<Row> rows = {
        {"empty object", Json::object(),
         [](const CaseReviewTemplate& t) {
             EXPECT_EQ(t.id, "");
             EXPECT_EQ(t.kind, CbdeTemplateKind::self);
             EXPECT_EQ(t.name, "");
             EXPECT_EQ(t.procedureCategoryId, "");
             EXPECT_EQ(t.version, 1);
             EXPECT_EQ(t.schemaJson, CbdeFormSchema{});
             EXPECT_FALSE(t.organizationId);
             EXPECT_FALSE(t.isDefault);
             EXPECT_FALSE(t.parentTemplateId);
             EXPECT_FALSE(t.createdAt);
             EXPECT_FALSE(t.archivedAt);
             EXPECT_FALSE(t.epaDomain);
         }},
        {"numbers as text", Json{{"id", 12}, {"procedure_category_id", 4}, {"organization_id", 7}, {"epa_domain", true}},
         [](const CaseReviewTemplate& t) {
             EXPECT_EQ(t.id, "12");
             EXPECT_EQ(t.procedureCategoryId, "4");
             EXPECT_EQ(t.organizationId, "7");
             EXPECT_EQ(t.epaDomain, "true");
         }},
        {"kind in another case", Json{{"kind", "Faculty"}}, [](const CaseReviewTemplate& t) { EXPECT_EQ(t.kind, CbdeTemplateKind::self); }},
        {"kind faculty", Json{{"kind", "faculty"}}, [](const CaseReviewTemplate& t) { EXPECT_EQ(t.kind, CbdeTemplateKind::faculty); }},
        {"version as text", Json{{"version", "3"}}, [](const CaseReviewTemplate& t) { EXPECT_EQ(t.version, 1); }},
        {"version as a real", Json::parse(R"({"version": 2.0})"), [](const CaseReviewTemplate& t) { EXPECT_EQ(t.version, 1); }},
        {"version with a fraction", Json{{"version", 2.5}}, [](const CaseReviewTemplate& t) { EXPECT_EQ(t.version, 1); }},
        {"version an integer", Json::parse(R"({"version": 4})"), [](const CaseReviewTemplate& t) { EXPECT_EQ(t.version, 4); }},
        {"schema as JSON text", Json{{"schema_json", R"({"fields": [{"key": "a"}]})"}},
         [](const CaseReviewTemplate& t) { EXPECT_TRUE(t.schemaJson.fields.empty()); }},
        {"schema as a list", Json{{"schema_json", Json::array({1})}},
         [](const CaseReviewTemplate& t) { EXPECT_EQ(t.schemaJson, CbdeFormSchema{}); }},
        {"is_default as text", Json{{"is_default", "true"}}, [](const CaseReviewTemplate& t) { EXPECT_FALSE(t.isDefault); }},
        {"is_default true", Json{{"is_default", true}}, [](const CaseReviewTemplate& t) { EXPECT_TRUE(t.isDefault); }},
        {"times", Json{{"created_at", "2026-03-01T10:00:00Z"}, {"archived_at", "not a time"}},
         [](const CaseReviewTemplate& t) {
             ASSERT_TRUE(t.createdAt);
             EXPECT_EQ(t.createdAt->toUtc().year(), 2026);
             EXPECT_FALSE(t.archivedAt);
         }},
        {"parent", Json{{"parent_template_id", "t0"}}, [](const CaseReviewTemplate& t) { EXPECT_EQ(t.parentTemplateId, "t0"); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        r.check(CaseReviewTemplate::fromJson(r.json));
    }
}

TEST(CaseReviewTemplateJson, TheWriterWritesOptionalKeysOnlyWhenSetAndRoundTrips) {
    CaseReviewTemplate t;
    t.id = "t1";
    t.name = "Crown prep";
    t.procedureCategoryId = "crowns";
    const Json bare = t.toJson();
    EXPECT_EQ(bare["is_default"], false);
    EXPECT_EQ(bare["kind"], "self");
    EXPECT_FALSE(bare.contains("organization_id"));
    EXPECT_FALSE(bare.contains("parent_template_id"));
    EXPECT_FALSE(bare.contains("created_at"));
    EXPECT_FALSE(bare.contains("archived_at"));
    EXPECT_FALSE(bare.contains("epa_domain"));
    EXPECT_TRUE(bare["schema_json"].is_object());
    t.kind = CbdeTemplateKind::faculty;
    t.version = 3;
    t.organizationId = "org-1";
    t.isDefault = true;
    t.parentTemplateId = "t0";
    t.createdAt = platform::DateTime::utc(2026, 1, 2, 3, 4, 5);
    t.archivedAt = platform::DateTime::utc(2026, 2, 2);
    t.epaDomain = "care_plan";
    t.schemaJson.fields.push_back(CbdeFieldSchema::fromJson(Json{{"key", "q"}, {"type", "select"}, {"options", {"a"}}}));
    EXPECT_EQ(CaseReviewTemplate::fromJson(t.toJson()), t);
}

TEST(CbdeFieldSchemaJson, EachKeyReadsAndWritesByItsRule) {
    const auto unknown = CbdeFieldSchema::fromJson(
        Json{{"key", "k"}, {"type", "rating"}, {"label", "L"}, {"options", Json::array({1, nullptr})}, {"hint", "h"}});
    EXPECT_FALSE(unknown.type);
    EXPECT_EQ(unknown.key, "k");
    EXPECT_EQ(unknown.label, "L");
    EXPECT_EQ(unknown.hint, "h");
    EXPECT_EQ(unknown.options, (std::vector<std::string>{"1", "null"}));
    EXPECT_TRUE(unknown.toJson()["type"].is_null());
    EXPECT_TRUE(CbdeFieldSchema::fromJson(Json{{"options", "a,b"}}).options.empty());
    EXPECT_FALSE(CbdeFieldSchema::fromJson(Json{{"required", "true"}}).required);
    EXPECT_TRUE(CbdeFieldSchema::fromJson(Json{{"required", true}}).required);
    EXPECT_EQ(CbdeFieldSchema::fromJson(Json{{"max_chars", 200}}).maxChars, 200);
    EXPECT_FALSE(CbdeFieldSchema::fromJson(Json{{"max_chars", "200"}}).maxChars);
    EXPECT_FALSE(CbdeFieldSchema::fromJson(Json{{"max_chars", 200.5}}).maxChars);
    const auto full = CbdeFieldSchema::fromJson(Json{{"key", "q"},
                                                     {"type", "likert5"},
                                                     {"label", "Q"},
                                                     {"scale_labels", {"a", "b", "c", "d", "e"}},
                                                     {"coda_code", "2-23"},
                                                     {"epa_domain", "care_plan"},
                                                     {"scale_kind", "entrustment"}});
    EXPECT_EQ(full.codaCode, "2-23");
    EXPECT_EQ(full.epaDomain, "care_plan");
    EXPECT_EQ(full.scaleKind, "entrustment");
    EXPECT_EQ(CbdeFieldSchema::fromJson(full.toJson()), full);

    // Not critical: neither critical key; critical without values: both.
    const Json plain = CbdeFieldSchema::fromJson(Json{{"key", "p"}, {"type", "text"}}).toJson();
    EXPECT_FALSE(plain.contains("critical"));
    EXPECT_FALSE(plain.contains("critical_fail_values"));
    EXPECT_FALSE(plain.contains("options"));
    EXPECT_FALSE(plain.contains("max_chars"));
    EXPECT_FALSE(plain.contains("hint"));
    EXPECT_EQ(plain["required"], false);
    const Json critical = CbdeFieldSchema::fromJson(Json{{"key", "c"}, {"type", "select"}, {"critical", true}}).toJson();
    EXPECT_EQ(critical["critical"], true);
    EXPECT_EQ(critical["critical_fail_values"], Json::array());
}

TEST(CbdeFormSchemaJson, VersionAndFieldsReadLeniently) {
    const auto s = CbdeFormSchema::fromJson(
        Json::parse(R"({"version": 2.0, "fields": [{"key": "a"}, 3, "b", {"key": "c"}]})"));
    EXPECT_EQ(s.version, 1);
    ASSERT_EQ(s.fields.size(), 2u);
    EXPECT_EQ(s.fields[1].key, "c");
    EXPECT_TRUE(CbdeFormSchema::fromJson(Json{{"fields", Json::object()}}).fields.empty());
    EXPECT_EQ(CbdeFormSchema::fromJson(Json{{"version", 2}}).version, 2);
    const Json written = CbdeFormSchema{}.toJson();
    EXPECT_EQ(written["version"], 1);
    EXPECT_EQ(written["fields"], Json::array());
}

TEST(CbdeCriticalFailure, OnlyACriticalQuestionsExactTextAnswerFails) {
    const auto q = CbdeFieldSchema::fromJson(
        Json{{"key", "q"}, {"type", "select"}, {"critical", true}, {"critical_fail_values", {"fail"}}});
    const auto notCritical = CbdeFieldSchema::fromJson(
        Json{{"key", "n"}, {"type", "select"}, {"critical_fail_values", {"fail"}}});
    struct Row {
        const CbdeFieldSchema* field;
        std::optional<Json> answer;
        bool fails;
    };
    const std::vector<Row> rows = {
        {&q, Json("fail"), true},          {&q, Json(" fail"), false},   {&q, Json("Fail"), false},
        {&q, Json::array({"fail"}), false}, {&q, Json(1), false},         {&q, std::nullopt, false},
        {&notCritical, Json("fail"), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.answer ? r.answer->dump() : "none");
        EXPECT_EQ(r.field->isCriticalFailure(r.answer ? &*r.answer : nullptr), r.fails);
    }
    CbdeFormSchema schema;
    schema.fields = {q, notCritical,
                     CbdeFieldSchema::fromJson(
                         Json{{"key", "r"}, {"type", "select"}, {"critical", true}, {"critical_fail_values", {"no"}}})};
    const auto failed = schema.criticalFailures(Json{{"r", "no"}, {"n", "fail"}, {"q", "fail"}});
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0].key, "q");
    EXPECT_EQ(failed[1].key, "r");
}

EpaFramework nestedFramework() {
    return EpaFramework::fromJson(Json::parse(R"({"epas": [
        {"key": "g1", "number": 1, "title": "Group", "nested": [
            {"key": "e11", "number": "1.1", "title": "Assess", "coda_codes": ["2-23", "2-24"]},
            {"key": "e12", "number": "1.2", "label": "Plan"}]},
        {"key": "flat", "number": "", "title": "Flat one"},
        "skipped"]})"));
}

TEST(EpaFrameworkLookups, AssignableAllowedNestedAndLabels) {
    const EpaFramework f = nestedFramework();
    EXPECT_TRUE(f.isNested());
    ASSERT_EQ(f.epas.size(), 2u);
    std::vector<std::string> keys;
    for (const auto& n : f.assignable()) keys.push_back(n.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"e11", "e12", "flat"}));
    const auto allowed = f.allowedKeys();
    EXPECT_TRUE(allowed.count("e11"));
    EXPECT_TRUE(allowed.count("care_plan"));
    EXPECT_FALSE(allowed.count("g1"));
    EXPECT_FALSE(f.nodeFor("g1"));
    ASSERT_TRUE(f.nodeFor("e11"));
    EXPECT_EQ(f.nodeFor("e11")->codaLabel(), "CODA 2-23, 2-24");
    EXPECT_FALSE(f.nodeFor("e12")->codaLabel());
    struct Row {
        std::string key;
        std::string label;
    };
    for (const Row& r : std::vector<Row>{{"e11", "1.1. Assess"},
                                         {"e12", "1.2. Plan"},
                                         {"flat", "Flat one"},
                                         {"g1", "g1"},
                                         {"care_plan", "Care Plan"},
                                         {"nobody", "nobody"}}) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(f.labelFor(r.key), r.label);
    }
    const auto untitled = EpaFramework::fromJson(Json{{"epas", {{{"key", "x"}}}}});
    EXPECT_EQ(untitled.epas[0].title, "");
    EXPECT_FALSE(untitled.isNested());
}

TEST(EpaFrameworkLookups, NoUsableListMeansNoNodesAndOnlyTheDefaultKeys) {
    const auto none = EpaFramework::fromJson(Json{{"epas", "x"}});
    EXPECT_TRUE(none.epas.empty());
    EXPECT_TRUE(none.assignable().empty());
    EXPECT_EQ(none.allowedKeys(), (std::set<std::string>{"care_assessment", "care_plan", "care_transition",
                                                          "foundational_care", "supportive_care"}));
    const auto defaults = EpaFramework::defaults();
    ASSERT_EQ(defaults.epas.size(), 5u);
    EXPECT_EQ(defaults.epas[0].key, "care_assessment");
    EXPECT_EQ(defaults.epas[4].title, "Supportive Care");
    EXPECT_EQ(defaults.labelFor("care_transition"), "Care Transition");
}

TEST(RubricAccessJson, OnlyTrueGrantsEditing) {
    EXPECT_FALSE(RubricAccess::fromJson(Json{{"can_edit", "true"}}).canEdit);
    EXPECT_TRUE(RubricAccess::fromJson(Json{{"can_edit", true}}).canEdit);
    EXPECT_EQ(RubricAccess::fromJson(Json{{"organization_id", 4}}).organizationId, "4");
    EXPECT_FALSE(RubricAccess::fromJson(Json::object()).organizationId);
}

}  // namespace
}  // namespace quorvane
