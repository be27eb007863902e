#include "app/models/cbde/rubric_template.h"

#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include "app/models/cbde/cbde_records.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

std::string rubricTextOf(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "null";
    return v.dump();
}

const Json* rubricFind(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    return &*it;
}

std::string rubricText(const Json& j, const char* key) {
    const Json* v = rubricFind(j, key);
    return v ? rubricTextOf(*v) : "";
}

std::optional<std::string> rubricOptionalText(const Json& j, const char* key) {
    const Json* v = rubricFind(j, key);
    if (!v) return std::nullopt;
    return rubricTextOf(*v);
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

// An integer written as one (2.0 is a real, so it is not); anything else is none.
std::optional<int> rubricInteger(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(v);
    }
    const auto v = it->get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(v);
}

Json rubricTextList(const std::vector<std::string>& values) {
    Json out = Json::array();
    for (const std::string& v : values) out.push_back(v);
    return out;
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
        n.title = rubricFind(e, "title") ? rubricText(e, "title") : rubricText(e, "label");
        n.number = rubricOptionalText(e, "number");
        n.codaCodes = rubricTexts(e, "coda_codes");
        n.nested = readEpaNodes(e, "nested");
        out.push_back(std::move(n));
    }
    return out;
}

}  // namespace

std::optional<CbdeFieldType> cbdeFieldTypeFromWire(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    for (const auto& [wire, type] : kFieldTypes)
        if (*text == wire) return type;
    return std::nullopt;
}

std::string cbdeFieldTypeWire(CbdeFieldType type) {
    for (const auto& [wire, t] : kFieldTypes)
        if (t == type) return wire;
    return "text";
}

std::string cbdeTemplateKindWire(CbdeTemplateKind kind) { return kind == CbdeTemplateKind::faculty ? "faculty" : "self"; }

std::optional<CbdeTemplateKind> cbdeTemplateKindFromWire(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    if (*text == "self") return CbdeTemplateKind::self;
    if (*text == "faculty") return CbdeTemplateKind::faculty;
    return std::nullopt;
}

CbdeFieldSchema CbdeFieldSchema::fromJson(const Json& json) {
    CbdeFieldSchema f;
    if (!json.is_object()) return f;
    f.key = rubricText(json, "key");
    f.type = cbdeFieldTypeFromWire(rubricOptionalText(json, "type"));
    f.label = rubricText(json, "label");
    f.required = rubricExactlyTrue(json, "required");
    f.options = rubricTexts(json, "options");
    f.maxChars = rubricInteger(json, "max_chars");
    f.scaleLabels = rubricTexts(json, "scale_labels");
    f.hint = rubricOptionalText(json, "hint");
    f.codaCode = rubricOptionalText(json, "coda_code");
    f.epaDomain = rubricOptionalText(json, "epa_domain");
    f.scaleKind = rubricOptionalText(json, "scale_kind");
    f.critical = rubricExactlyTrue(json, "critical");
    f.criticalFailValues = rubricTexts(json, "critical_fail_values");
    return f;
}

Json CbdeFieldSchema::toJson() const {
    Json j = Json::object();
    j["key"] = key;
    j["type"] = type ? Json(cbdeFieldTypeWire(*type)) : Json(nullptr);
    j["label"] = label;
    j["required"] = required;
    if (!options.empty()) j["options"] = rubricTextList(options);
    if (maxChars) j["max_chars"] = *maxChars;
    if (!scaleLabels.empty()) j["scale_labels"] = rubricTextList(scaleLabels);
    if (hint) j["hint"] = *hint;
    if (codaCode) j["coda_code"] = *codaCode;
    if (epaDomain) j["epa_domain"] = *epaDomain;
    if (scaleKind) j["scale_kind"] = *scaleKind;
    if (critical) {
        j["critical"] = true;
        j["critical_fail_values"] = rubricTextList(criticalFailValues);
    }
    return j;
}

bool CbdeFieldSchema::isCriticalFailure(const Json* answer) const {
    if (!critical || answer == nullptr || !answer->is_string()) return false;
    const std::string& text = answer->get_ref<const std::string&>();
    for (const std::string& v : criticalFailValues)
        if (v == text) return true;
    return false;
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
    for (const auto& f : fields) fieldsJson.push_back(f.toJson());
    return Json{{"version", version}, {"fields", std::move(fieldsJson)}};
}

std::vector<CbdeFieldSchema> CbdeFormSchema::criticalFailures(const Json& response) const {
    std::vector<CbdeFieldSchema> out;
    if (!response.is_object()) return out;
    for (const CbdeFieldSchema& f : fields) {
        auto it = response.find(f.key);
        if (f.isCriticalFailure(it == response.end() ? nullptr : &*it)) out.push_back(f);
    }
    return out;
}

CaseReviewTemplate CaseReviewTemplate::fromJson(const Json& json) {
    CaseReviewTemplate t;
    if (!json.is_object()) return t;
    t.id = rubricText(json, "id");
    t.kind = cbdeTemplateKindFromWire(rubricOptionalText(json, "kind")).value_or(CbdeTemplateKind::self);
    t.name = rubricText(json, "name");
    t.procedureCategoryId = rubricText(json, "procedure_category_id");
    t.version = rubricInteger(json, "version").value_or(1);
    auto it = json.find("schema_json");
    if (it != json.end() && it->is_object()) t.schemaJson = CbdeFormSchema::fromJson(*it);
    t.organizationId = rubricOptionalText(json, "organization_id");
    t.isDefault = rubricExactlyTrue(json, "is_default");
    t.parentTemplateId = rubricOptionalText(json, "parent_template_id");
    t.createdAt = cbdeReadTime(rubricFind(json, "created_at"));
    t.archivedAt = cbdeReadTime(rubricFind(json, "archived_at"));
    t.epaDomain = rubricOptionalText(json, "epa_domain");
    return t;
}

Json CaseReviewTemplate::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["kind"] = cbdeTemplateKindWire(kind);
    j["name"] = name;
    j["procedure_category_id"] = procedureCategoryId;
    j["version"] = version;
    j["schema_json"] = schemaJson.toJson();
    if (organizationId) j["organization_id"] = *organizationId;
    j["is_default"] = isDefault;
    if (parentTemplateId) j["parent_template_id"] = *parentTemplateId;
    if (createdAt) j["created_at"] = cbdeWireTime(*createdAt);
    if (archivedAt) j["archived_at"] = cbdeWireTime(*archivedAt);
    if (epaDomain) j["epa_domain"] = *epaDomain;
    return j;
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

std::optional<std::string> EpaNode::codaLabel() const {
    if (codaCodes.empty()) return std::nullopt;
    std::string out = "CODA ";
    for (std::size_t i = 0; i < codaCodes.size(); ++i) out += (i ? ", " : "") + codaCodes[i];
    return out;
}

EpaFramework EpaFramework::fromJson(const Json& json) {
    EpaFramework f;
    if (json.is_object()) f.epas = readEpaNodes(json, "epas");
    return f;
}

EpaFramework EpaFramework::defaults() {
    EpaFramework f;
    for (const auto& [key, label] : kDefaultDomains) f.epas.push_back(EpaNode{key, std::nullopt, label, {}, {}});
    return f;
}

std::optional<std::string> EpaFramework::defaultLabelOf(const std::string& key) {
    for (const auto& [k, label] : kDefaultDomains)
        if (key == k) return std::string(label);
    return std::nullopt;
}

std::vector<EpaNode> EpaFramework::assignable() const {
    std::vector<EpaNode> out;
    for (const EpaNode& top : epas) {
        if (top.nested.empty()) out.push_back(top);
        else out.insert(out.end(), top.nested.begin(), top.nested.end());
    }
    return out;
}

std::set<std::string> EpaFramework::allowedKeys() const {
    std::set<std::string> keys;
    for (const EpaNode& n : assignable()) keys.insert(n.key);
    for (const auto& [k, label] : kDefaultDomains) keys.insert(k);
    return keys;
}

bool EpaFramework::isNested() const {
    for (const EpaNode& top : epas)
        if (!top.nested.empty()) return true;
    return false;
}

std::optional<EpaNode> EpaFramework::nodeFor(const std::string& key) const {
    for (const EpaNode& top : epas) {
        if (top.nested.empty()) {
            if (top.key == key) return top;
            continue;
        }
        for (const EpaNode& n : top.nested)
            if (n.key == key) return n;
    }
    return std::nullopt;
}

std::string EpaFramework::labelFor(const std::string& key) const {
    if (auto node = nodeFor(key)) return node->label();
    return defaultLabelOf(key).value_or(key);
}

}  // namespace quorvane
