#pragma once
// The rubric side of education as the education records and screens read
// it: a versioned rubric template with its form schema, the template access
// answer and an organization's EPA framework. Read leniently: a missing key
// never fails a reader.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quorvane {

enum class CbdeFieldType { text, longtext, select, multiselect, likert5, boolean, number, date };

// The wire text ("likert5", ...); none for any other text.
std::optional<CbdeFieldType> cbdeFieldTypeFromWire(const std::string& text);
std::string cbdeFieldTypeWire(CbdeFieldType type);

enum class CbdeTemplateKind { self, faculty };

std::string cbdeTemplateKindWire(CbdeTemplateKind kind);
std::optional<CbdeTemplateKind> cbdeTemplateKindFromWire(const std::string& text);

struct CbdeFieldSchema {
    std::string key;
    // None for a type this client does not know.
    std::optional<CbdeFieldType> type;
    std::string label;
    std::vector<std::string> options;
    // The five-point scale's words, lowest first, when the rubric names them.
    std::vector<std::string> scaleLabels;
    bool critical = false;
    std::vector<std::string> criticalFailValues;
    // The field as received, so writing it back loses nothing.
    nlohmann::ordered_json raw = nlohmann::ordered_json::object();

    static CbdeFieldSchema fromJson(const nlohmann::ordered_json& json);
    bool operator==(const CbdeFieldSchema&) const = default;
};

struct CbdeFormSchema {
    int version = 1;
    std::vector<CbdeFieldSchema> fields;

    static CbdeFormSchema fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const CbdeFormSchema&) const = default;
};

struct CaseReviewTemplate {
    std::string id;
    std::optional<std::string> organizationId;
    std::string name;
    std::optional<CbdeTemplateKind> kind;
    std::optional<std::string> procedureCategoryId;
    int version = 1;
    CbdeFormSchema schema;

    static CaseReviewTemplate fromJson(const nlohmann::ordered_json& json);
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
    std::vector<EpaNode> nested;
    // "number. title" when it has a number, else the title.
    std::string label() const;
    bool operator==(const EpaNode&) const = default;
};

struct EpaFramework {
    std::vector<EpaNode> epas;

    static EpaFramework fromJson(const nlohmann::ordered_json& json);
    // The five built-in domains, for a school without a framework.
    static EpaFramework defaults();
    // The label of the assignable node with that key, else the built-in
    // label of a domain key, else the key itself.
    std::string labelFor(const std::string& code) const;
    bool operator==(const EpaFramework&) const = default;
};

}  // namespace quorvane
