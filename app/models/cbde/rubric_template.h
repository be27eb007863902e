#pragma once
// The rubric side of education as the education records and screens read
// it: a versioned rubric template with its form schema, the template access
// answer and an organization's EPA framework. Read leniently: a missing key
// never fails a reader.
#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/time/date_time.h"

namespace quorvane {

enum class CbdeFieldType { text, longtext, select, multiselect, likert5, boolean, number, date };

// The wire text ("likert5", ...) compared exactly; none for any other text
// and for none.
std::optional<CbdeFieldType> cbdeFieldTypeFromWire(const std::optional<std::string>& text);
std::string cbdeFieldTypeWire(CbdeFieldType type);

enum class CbdeTemplateKind { self, faculty };

std::string cbdeTemplateKindWire(CbdeTemplateKind kind);
std::optional<CbdeTemplateKind> cbdeTemplateKindFromWire(const std::optional<std::string>& text);

// The sign-off question's key.
inline constexpr const char* kCompetencySignoffKey = "competency_signoff";

struct CbdeFieldSchema {
    std::string key;
    // None for a type this client does not know.
    std::optional<CbdeFieldType> type;
    std::string label;
    bool required = false;
    std::vector<std::string> options;
    std::optional<int> maxChars;
    // The five-point scale's words, lowest first, when the rubric names them.
    std::vector<std::string> scaleLabels;
    std::optional<std::string> hint;
    std::optional<std::string> codaCode;
    std::optional<std::string> epaDomain;
    std::optional<std::string> scaleKind;
    bool critical = false;
    std::vector<std::string> criticalFailValues;

    static CbdeFieldSchema fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    // A critical question whose answer is a text among its fail values.
    bool isCriticalFailure(const nlohmann::ordered_json* answer) const;
    bool operator==(const CbdeFieldSchema&) const = default;
};

struct CbdeFormSchema {
    int version = 1;
    std::vector<CbdeFieldSchema> fields;

    static CbdeFormSchema fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    // The critical questions the answers fail, in schema order.
    std::vector<CbdeFieldSchema> criticalFailures(const nlohmann::ordered_json& response) const;
    bool operator==(const CbdeFormSchema&) const = default;
};

struct CaseReviewTemplate {
    std::string id;
    CbdeTemplateKind kind = CbdeTemplateKind::self;
    std::string name;
    std::string procedureCategoryId;
    int version = 1;
    CbdeFormSchema schemaJson;
    std::optional<std::string> organizationId;
    bool isDefault = false;
    std::optional<std::string> parentTemplateId;
    std::optional<platform::DateTime> createdAt;
    std::optional<platform::DateTime> archivedAt;
    std::optional<std::string> epaDomain;

    static CaseReviewTemplate fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const CaseReviewTemplate&) const = default;
};

struct RubricAccess {
    bool canEdit = false;
    std::optional<std::string> organizationId;

    static RubricAccess fromJson(const nlohmann::ordered_json& json);
    bool operator==(const RubricAccess&) const = default;
};

struct EpaNode {
    std::string key;
    std::optional<std::string> number;
    std::string title;
    std::vector<std::string> codaCodes;
    std::vector<EpaNode> nested;
    // "number. title" when it has a number, else the title.
    std::string label() const;
    // "CODA " and the codes joined with ", "; none without codes.
    std::optional<std::string> codaLabel() const;
    bool operator==(const EpaNode&) const = default;
};

struct EpaFramework {
    std::vector<EpaNode> epas;

    static EpaFramework fromJson(const nlohmann::ordered_json& json);
    // The five built-in domains, for a school without a framework.
    static EpaFramework defaults();
    // The label of a built-in domain key, or none.
    static std::optional<std::string> defaultLabelOf(const std::string& key);
    // What a rubric or question may be mapped to: each group's nested nodes,
    // or the top-level node itself when it has none.
    std::vector<EpaNode> assignable() const;
    // The keys of the assignable nodes and of the five built-in domains.
    std::set<std::string> allowedKeys() const;
    bool isNested() const;
    std::optional<EpaNode> nodeFor(const std::string& key) const;
    // The label of the assignable node with that key, else the built-in
    // label of a domain key, else the key itself.
    std::string labelFor(const std::string& key) const;
    bool operator==(const EpaFramework&) const = default;
};

}  // namespace quorvane
