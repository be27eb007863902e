#pragma once
// The rubric as the editor holds it while an administrator edits: a value
// made from a template, changed only by operations that answer a new
// draft, checked by validate, and turned back into a form schema for the
// preview and for publishing. New questions get their answer keys only at
// conversion (resolveKeys); questions read from a template keep theirs.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/cbde/rubric_template.h"

namespace quorvane {

// The answers a faculty rubric's sign-off question must offer, in order.
inline const std::vector<std::string> kRubricSignoffAnswers{"signed_off", "needs_work"};
// The five default entrustment levels.
const std::vector<std::string>& rubricEntrustmentLevels();

struct RubricFieldDraft {
    int localId = 0;
    std::optional<std::string> key;
    CbdeFieldType type = CbdeFieldType::text;
    std::string label;
    bool required = false;
    std::vector<std::string> options;
    std::string hint;
    std::string codaCode;
    std::vector<std::string> scaleLabels;
    std::optional<int> maxChars;
    std::optional<std::string> epaDomain;
    std::optional<std::string> scaleKind;
    bool critical = false;
    std::vector<std::string> criticalFailValues;
    // A question of a type this client does not know, as stored: it is
    // published unchanged and cannot be edited here.
    std::optional<CbdeFieldSchema> stored;

    struct Changes {
        std::optional<CbdeFieldType> type;
        std::optional<std::string> label;
        std::optional<bool> required;
        std::optional<std::vector<std::string>> options;
        std::optional<std::string> hint;
        std::optional<std::string> codaCode;
        std::optional<std::vector<std::string>> scaleLabels;
        std::optional<int> maxChars;
        bool clearMaxChars = false;
        std::optional<std::string> epaDomain;
        bool clearEpaDomain = false;
        std::optional<std::string> scaleKind;
        bool clearScaleKind = false;
        std::optional<bool> critical;
        std::optional<std::vector<std::string>> criticalFailValues;
    };

    static RubricFieldDraft fromSchema(const CbdeFieldSchema& field, int localId);
    // The schema field under `key`.
    CbdeFieldSchema toSchema(const std::string& key) const;
    RubricFieldDraft copyWith(const Changes& changes) const;

    bool isSignoff() const { return key == std::string(kCompetencySignoffKey); }
    bool canBeCritical() const { return type == CbdeFieldType::select && !isSignoff(); }
    bool isEntrustment() const { return type == CbdeFieldType::likert5 && scaleKind == std::string("entrustment"); }
    bool unknownType() const { return stored.has_value(); }
    // The failing answers that are still among the trimmed options.
    std::vector<std::string> effectiveFailValues() const;
    bool operator==(const RubricFieldDraft&) const = default;
};

struct RubricIssue {
    std::string message;
    std::optional<int> localId;
    bool operator==(const RubricIssue&) const = default;
};

struct RubricDraft {
    std::string name;
    std::string procedureCategoryId;
    CbdeTemplateKind kind = CbdeTemplateKind::self;
    std::vector<RubricFieldDraft> fields;
    std::optional<std::string> epaDomain;
    int schemaVersion = 1;

    struct Changes {
        std::optional<std::string> name;
        std::optional<std::string> procedureCategoryId;
        std::optional<std::string> epaDomain;
        bool clearEpaDomain = false;
        std::optional<std::vector<RubricFieldDraft>> fields;
    };

    static RubricDraft fromTemplate(const CaseReviewTemplate& rubric);
    CbdeFormSchema toSchema() const;
    RubricDraft copyWith(const Changes& changes) const;

    RubricDraft addField(CbdeFieldType type) const;
    RubricDraft addEntrustmentField(std::optional<std::string> epaKey, std::optional<std::string> label) const;
    RubricDraft duplicateField(int localId) const;
    RubricDraft moveField(int from, int to) const;
    RubricDraft removeField(int localId) const;
    RubricDraft replaceField(const RubricFieldDraft& field) const;

    int nextLocalId() const;
    std::map<int, std::string> resolveKeys() const;
    std::vector<RubricIssue> validate(const std::set<std::string>& allowedEpaKeys) const;
    bool operator==(const RubricDraft&) const = default;
};

// Question text as an answer key candidate: "Overall Performance!" gives
// "overall_performance"; "" when nothing usable is left.
std::string slugForKey(const std::string& text);
// A letter, then at most 63 letters, digits or underscores.
bool rubricKeyIsValid(const std::string& key);
// The failing answers a question gets when it is made critical without any:
// the trimmed options starting with "no" when some but not all do, else the
// last of two or more options; none for a single option.
std::vector<std::string> rubricDefaultFailValues(const std::vector<std::string>& options);

}  // namespace quorvane
