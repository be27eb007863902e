#include "app/models/cbde/rubric_template.h"

#include <array>
#include <utility>

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

std::string rubricTextOf(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "null";
    return v.dump();
}

std::string rubricText(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return "";
    return rubricTextOf(*it);
}

std::optional<std::string> rubricOptionalText(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    return rubricTextOf(*it);
}

bool rubricExactlyTrue(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

std::vector<std::string> rubricTexts(const Json& j, const char* key) {
    std::vector<std::string> out;
    auto it = j.find(key);
    if (it == j.end() || !it->is_array()) return out;
    for (const Json& v : *it) out.push_back(rubricTextOf(v));
    return out;
}

// An integer written as one; anything else is none.
std::optional<int> rubricInteger(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<int>();
}

constexpr std::array<std::pair<const char*, CbdeFieldType>, 8> kFieldTypes{{
    {"text", CbdeFieldType::text},
    {"longtext", CbdeFieldType::longtext},
    {"select", CbdeFieldType::select},
    {"multiselect", CbdeFieldType::multiselect},
    {"likert5", CbdeFieldType::likert5},
    {"boolean", CbdeFieldType::boolean},
    {"number", CbdeFieldType::number},
    {"date", CbdeFieldType::date},
}};

constexpr std::array<std::pair<const char*, const char*>, 5> kDefaultDomains{{
    {"care_assessment", "Care Assessment"},
    {"care_plan", "Care Plan"},
    {"care_transition", "Care Transition"},
    {"foundational_care", "Foundational Care"},
    {"supportive_care", "Supportive Care"},
}};

std::vector<EpaNode> readEpaNodes(const Json& j, const char* key) {
    std::vector<EpaNode> out;
    auto it = j.find(key);
    if (it == j.end() || !it->is_array()) return out;
    for (const Json& e : *it) {
        if (!e.is_object()) continue;
        EpaNode n;
        n.key = rubricText(e, "key");
        n.title = e.contains("title") && !e["title"].is_null() ? rubricText(e, "title") : rubricText(e, "label");
        n.number = rubricOptionalText(e, "number");
        n.nested = readEpaNodes(e, "nested");
        out.push_back(std::move(n));
    }
    return out;
}

}  // namespace

std::optional<CbdeFieldType> cbdeFieldTypeFromWire(const std::string& text) {
    for (const auto& [wire, type] : kFieldTypes)
        if (text == wire) return type;
    return std::nullopt;
}

std::string cbdeFieldTypeWire(CbdeFieldType type) {
    for (const auto& [wire, t] : kFieldTypes)
        if (t == type) return wire;
    return "text";
}

std::string cbdeTemplateKindWire(CbdeTemplateKind kind) { return kind == CbdeTemplateKind::faculty ? "faculty" : "self"; }

std::optional<CbdeTemplateKind> cbdeTemplateKindFromWire(const std::string& text) {
    if (text == "self") return CbdeTemplateKind::self;
    if (text == "faculty") return CbdeTemplateKind::faculty;
    return std::nullopt;
}

CbdeFieldSchema CbdeFieldSchema::fromJson(const Json& json) {
    CbdeFieldSchema f;
    if (!json.is_object()) return f;
    f.raw = json;
    f.key = rubricText(json, "key");
    f.type = cbdeFieldTypeFromWire(rubricText(json, "type"));
    f.label = rubricText(json, "label");
    f.options = rubricTexts(json, "options");
    f.scaleLabels = rubricTexts(json, "scale_labels");
    f.critical = rubricExactlyTrue(json, "critical");
    f.criticalFailValues = rubricTexts(json, "critical_fail_values");
    return f;
}

CbdeFormSchema CbdeFormSchema::fromJson(const Json& json) {
    CbdeFormSchema s;
    if (!json.is_object()) return s;
    s.version = rubricInteger(json, "version").value_or(1);
    auto it = json.find("fields");
    if (it != json.end() && it->is_array())
        for (const Json& f : *it)
            if (f.is_object()) s.fields.push_back(CbdeFieldSchema::fromJson(f));
    return s;
}

Json CbdeFormSchema::toJson() const {
    Json fieldsJson = Json::array();
    for (const auto& f : fields) {
        Json j = f.raw.is_object() ? f.raw : Json::object();
        j["key"] = f.key;
        j["type"] = f.type ? Json(cbdeFieldTypeWire(*f.type)) : Json(nullptr);
        j["label"] = f.label;
        fieldsJson.push_back(std::move(j));
    }
    return Json{{"version", version}, {"fields", std::move(fieldsJson)}};
}

CaseReviewTemplate CaseReviewTemplate::fromJson(const Json& json) {
    CaseReviewTemplate t;
    if (!json.is_object()) return t;
    t.id = rubricText(json, "id");
    t.organizationId = rubricOptionalText(json, "organization_id");
    t.name = rubricText(json, "name");
    t.kind = cbdeTemplateKindFromWire(rubricText(json, "kind")).value_or(CbdeTemplateKind::self);
    t.procedureCategoryId = rubricText(json, "procedure_category_id");
    t.version = rubricInteger(json, "version").value_or(1);
    auto it = json.find("schema_json");
    if (it != json.end() && it->is_object()) t.schema = CbdeFormSchema::fromJson(*it);
    return t;
}

RubricAccess RubricAccess::fromJson(const Json& json) {
    RubricAccess a;
    if (!json.is_object()) return a;
    a.canEdit = rubricExactlyTrue(json, "can_edit");
    a.organizationId = rubricOptionalText(json, "organization_id");
    return a;
}

std::string EpaNode::label() const {
    if (number && !number->empty()) return *number + ". " + title;
    return title;
}

EpaFramework EpaFramework::fromJson(const Json& json) {
    EpaFramework f;
    if (json.is_object()) f.epas = readEpaNodes(json, "epas");
    return f;
}

EpaFramework EpaFramework::defaults() {
    EpaFramework f;
    for (const auto& [key, label] : kDefaultDomains) f.epas.push_back(EpaNode{key, std::nullopt, label, {}});
    return f;
}

std::string EpaFramework::labelFor(const std::string& key) const {
    for (const EpaNode& top : epas) {
        if (top.nested.empty()) {
            if (top.key == key) return top.label();
            continue;
        }
        for (const EpaNode& n : top.nested)
            if (n.key == key) return n.label();
    }
    for (const auto& [k, label] : kDefaultDomains)
        if (key == k) return label;
    return key;
}

}  // namespace quorvane
