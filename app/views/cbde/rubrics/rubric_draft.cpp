#include "app/views/cbde/rubrics/rubric_draft.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <memory>

#include "platform/base/ascii.h"

namespace quorvane {

namespace {

constexpr std::size_t kMaxQuestions = 100;
constexpr std::size_t kMaxLabel = 300;
constexpr std::size_t kMaxHint = 1000;
constexpr std::size_t kMaxCoda = 64;
constexpr std::size_t kMaxOptions = 100;
constexpr std::size_t kMaxOption = 200;
constexpr std::size_t kMaxScaleLabel = 200;
constexpr std::size_t kMaxKey = 64;
constexpr std::size_t kMaxSlug = 48;

std::string trimmed(const std::string& s) { return platform::asciiTrim(s); }

// Length as the limits count it: UTF-16 code units.
std::size_t units(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) == 0x80) continue;
        n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

std::vector<std::string> trimmedAll(const std::vector<std::string>& values) {
    std::vector<std::string> out;
    out.reserve(values.size());
    for (const auto& v : values) out.push_back(trimmed(v));
    return out;
}

bool hasType(CbdeFieldType t, std::initializer_list<CbdeFieldType> types) {
    return std::find(types.begin(), types.end(), t) != types.end();
}

// The key pattern, compiled once on first use.
class KeyPattern {
public:
    KeyPattern() {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>("^[A-Za-z][A-Za-z0-9_]{0,63}$"), PCRE2_ZERO_TERMINATED,
                              PCRE2_DOLLAR_ENDONLY, &error, &offset, nullptr);
    }
    ~KeyPattern() { pcre2_code_free(code_); }
    KeyPattern(const KeyPattern&) = delete;
    KeyPattern& operator=(const KeyPattern&) = delete;
    bool matches(const std::string& text) const {
        if (!code_) return false;
        pcre2_match_data* md = pcre2_match_data_create_from_pattern(code_, nullptr);
        const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, md, nullptr);
        pcre2_match_data_free(md);
        return rc > 0;
    }

private:
    pcre2_code* code_ = nullptr;
};

const KeyPattern& keyPattern() {
    static const KeyPattern pattern;
    return pattern;
}

std::string withSuffix(const std::string& base, int n) {
    const std::string suffix = "_" + std::to_string(n);
    return base.substr(0, std::min(base.size(), kMaxKey - suffix.size())) + suffix;
}

}  // namespace

const std::vector<std::string>& rubricEntrustmentLevels() {
    static const std::vector<std::string> levels{"Observe only", "Act with direct supervision",
                                                 "Act with indirect supervision", "Act unsupervised",
                                                 "Can supervise others"};
    return levels;
}

bool rubricKeyIsValid(const std::string& key) { return keyPattern().matches(key); }

std::vector<std::string> rubricDefaultFailValues(const std::vector<std::string>& options) {
    const std::vector<std::string> all = trimmedAll(options);
    std::vector<std::string> negative;
    for (const auto& o : all)
        if (platform::asciiLower(o).rfind("no", 0) == 0) negative.push_back(o);
    if (!negative.empty() && negative.size() < all.size()) return negative;
    if (all.size() >= 2) return {all.back()};
    return {};
}

std::string slugForKey(const std::string& text) {
    std::string out;
    bool gap = false;
    for (char c : platform::asciiLower(text)) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (keep) {
            if (gap && !out.empty()) out += '_';
            out += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    if (out.empty()) return "";
    if (out[0] < 'a' || out[0] > 'z') out = "q_" + out;
    if (out.size() > kMaxSlug) {
        out.resize(kMaxSlug);
        while (!out.empty() && out.back() == '_') out.pop_back();
    }
    return out;
}

// -- a question ---------------------------------------------------------------

RubricFieldDraft RubricFieldDraft::fromSchema(const CbdeFieldSchema& field, int localId) {
    RubricFieldDraft d;
    d.localId = localId;
    d.key = field.key;
    d.type = field.type.value_or(CbdeFieldType::text);
    if (!field.type) d.stored = field;
    d.label = field.label;
    d.required = field.required;
    d.options = field.options;
    d.hint = field.hint.value_or("");
    d.codaCode = field.codaCode.value_or("");
    d.scaleLabels = field.scaleLabels;
    d.maxChars = field.maxChars;
    d.epaDomain = field.epaDomain;
    d.scaleKind = field.scaleKind;
    d.critical = field.critical;
    d.criticalFailValues = field.criticalFailValues;
    return d;
}

std::vector<std::string> RubricFieldDraft::effectiveFailValues() const {
    const std::vector<std::string> opts = trimmedAll(options);
    std::vector<std::string> out;
    for (const auto& v : criticalFailValues)
        if (std::find(opts.begin(), opts.end(), v) != opts.end()) out.push_back(v);
    return out;
}

CbdeFieldSchema RubricFieldDraft::toSchema(const std::string& schemaKey) const {
    if (stored) {
        // Written back as it came, so an older client never rewrites it.
        CbdeFieldSchema same = *stored;
        same.key = schemaKey;
        return same;
    }
    CbdeFieldSchema f;
    const bool isCritical = critical && canBeCritical();
    f.key = schemaKey;
    f.type = type;
    f.label = trimmed(label);
    f.required = required || isCritical;
    if (hasType(type, {CbdeFieldType::select, CbdeFieldType::multiselect})) f.options = trimmedAll(options);
    if (type == CbdeFieldType::longtext) f.maxChars = maxChars;
    if (type == CbdeFieldType::likert5) {
        const auto labels = trimmedAll(scaleLabels);
        if (std::any_of(labels.begin(), labels.end(), [](const std::string& l) { return !l.empty(); })) f.scaleLabels = labels;
        f.scaleKind = scaleKind;
    }
    if (const auto h = trimmed(hint); !h.empty()) f.hint = h;
    if (const auto c = trimmed(codaCode); !c.empty()) f.codaCode = c;
    f.epaDomain = epaDomain;
    f.critical = isCritical;
    if (isCritical) f.criticalFailValues = effectiveFailValues();
    return f;
}

RubricFieldDraft RubricFieldDraft::copyWith(const Changes& c) const {
    RubricFieldDraft d = *this;
    if (c.type) d.type = *c.type;
    if (c.label) d.label = *c.label;
    if (c.required) d.required = *c.required;
    if (c.options) d.options = *c.options;
    if (c.hint) d.hint = *c.hint;
    if (c.codaCode) d.codaCode = *c.codaCode;
    if (c.scaleLabels) d.scaleLabels = *c.scaleLabels;
    if (c.maxChars) d.maxChars = c.maxChars;
    if (c.clearMaxChars) d.maxChars.reset();
    if (c.epaDomain) d.epaDomain = c.epaDomain;
    if (c.clearEpaDomain) d.epaDomain.reset();
    if (c.scaleKind) d.scaleKind = c.scaleKind;
    if (c.clearScaleKind) d.scaleKind.reset();
    if (c.critical) d.critical = *c.critical;
    if (c.criticalFailValues) d.criticalFailValues = *c.criticalFailValues;
    return d;
}

// -- the draft ----------------------------------------------------------------

RubricDraft RubricDraft::fromTemplate(const CaseReviewTemplate& rubric) {
    RubricDraft d;
    d.name = rubric.name;
    d.procedureCategoryId = rubric.procedureCategoryId;
    d.kind = rubric.kind;
    d.epaDomain = rubric.epaDomain;
    d.schemaVersion = rubric.schemaJson.version;
    for (std::size_t i = 0; i < rubric.schemaJson.fields.size(); ++i)
        d.fields.push_back(RubricFieldDraft::fromSchema(rubric.schemaJson.fields[i], static_cast<int>(i)));
    return d;
}

CbdeFormSchema RubricDraft::toSchema() const {
    const auto keys = resolveKeys();
    CbdeFormSchema s;
    s.version = schemaVersion;
    for (const auto& f : fields) s.fields.push_back(f.toSchema(keys.at(f.localId)));
    return s;
}

RubricDraft RubricDraft::copyWith(const Changes& c) const {
    RubricDraft d = *this;
    if (c.name) d.name = *c.name;
    if (c.procedureCategoryId) d.procedureCategoryId = *c.procedureCategoryId;
    if (c.epaDomain) d.epaDomain = c.epaDomain;
    if (c.clearEpaDomain) d.epaDomain.reset();
    if (c.fields) d.fields = *c.fields;
    return d;
}

int RubricDraft::nextLocalId() const {
    int next = 0;
    for (const auto& f : fields) next = std::max(next, f.localId + 1);
    return next;
}

RubricDraft RubricDraft::addField(CbdeFieldType type) const {
    RubricFieldDraft f;
    f.localId = nextLocalId();
    f.type = type;
    if (hasType(type, {CbdeFieldType::select, CbdeFieldType::multiselect})) f.options = {"Option 1"};
    RubricDraft d = *this;
    d.fields.push_back(std::move(f));
    return d;
}

RubricDraft RubricDraft::addEntrustmentField(std::optional<std::string> epaKey, std::optional<std::string> label) const {
    RubricFieldDraft f;
    f.localId = nextLocalId();
    f.type = CbdeFieldType::likert5;
    f.required = true;
    f.scaleLabels = rubricEntrustmentLevels();
    f.scaleKind = "entrustment";
    f.epaDomain = epaKey;
    if (epaKey)
        f.label = "Entrustment: " + (label ? *label : EpaFramework::defaultLabelOf(*epaKey).value_or(*epaKey));
    RubricDraft d = *this;
    d.fields.push_back(std::move(f));
    return d;
}

RubricDraft RubricDraft::duplicateField(int localId) const {
    auto it = std::find_if(fields.begin(), fields.end(), [&](const RubricFieldDraft& f) { return f.localId == localId; });
    if (it == fields.end() || it->isSignoff()) return *this;
    RubricFieldDraft copy = *it;
    copy.localId = nextLocalId();
    copy.key.reset();
    if (!copy.label.empty()) copy.label += " (copy)";
    RubricDraft d = *this;
    d.fields.insert(d.fields.begin() + (it - fields.begin()) + 1, std::move(copy));
    return d;
}

RubricDraft RubricDraft::moveField(int from, int to) const {
    const int n = static_cast<int>(fields.size());
    if (from < 0 || from >= n) return *this;
    to = std::clamp(to, 0, n - 1);
    if (to == from) return *this;
    RubricDraft d = *this;
    RubricFieldDraft moved = d.fields[from];
    d.fields.erase(d.fields.begin() + from);
    d.fields.insert(d.fields.begin() + to, std::move(moved));
    return d;
}

RubricDraft RubricDraft::removeField(int localId) const {
    RubricDraft d = *this;
    std::erase_if(d.fields, [&](const RubricFieldDraft& f) { return f.localId == localId && !f.isSignoff(); });
    return d;
}

RubricDraft RubricDraft::replaceField(const RubricFieldDraft& field) const {
    RubricDraft d = *this;
    for (auto& f : d.fields)
        if (f.localId == field.localId) f = field;
    return d;
}

std::map<int, std::string> RubricDraft::resolveKeys() const {
    std::set<std::string> taken;
    for (const auto& f : fields)
        if (f.key) taken.insert(*f.key);
    std::map<int, std::string> out;
    for (const auto& f : fields) {
        if (f.key) {
            out[f.localId] = *f.key;
            continue;
        }
        std::string base = slugForKey(f.label);
        if (base.empty()) base = "question_" + std::to_string(f.localId + 1);
        std::string candidate = base;
        for (int n = 2; taken.count(candidate); ++n) candidate = withSuffix(base, n);
        taken.insert(candidate);
        out[f.localId] = candidate;
    }
    return out;
}

std::vector<RubricIssue> RubricDraft::validate(const std::set<std::string>& allowedEpaKeys) const {
    std::vector<RubricIssue> issues;
    auto rubric = [&](std::string message) { issues.push_back({std::move(message), std::nullopt}); };
    if (trimmed(name).empty()) rubric("Name the rubric.");
    if (procedureCategoryId.empty()) rubric("Choose a procedure category.");
    if (fields.empty()) rubric("Add at least one question.");
    if (epaDomain && !allowedEpaKeys.count(*epaDomain)) rubric("Choose a valid EPA.");
    if (fields.size() > kMaxQuestions) rubric("A rubric can have at most 100 questions.");

    const auto keys = resolveKeys();
    std::set<std::string> loadedKeys;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const RubricFieldDraft& f = fields[i];
        const std::string prefix = "Q" + std::to_string(i + 1) + ": ";
        auto issue = [&](const std::string& message) { issues.push_back({prefix + message, f.localId}); };
        const std::string& key = keys.at(f.localId);
        if (!rubricKeyIsValid(key)) issue("Its internal key \"" + key + "\" is invalid.");
        // Two questions under one key would overwrite each other's answers.
        if (f.key && !loadedKeys.insert(*f.key).second) issue("Its internal key \"" + key + "\" is used by another question.");
        // A question this client cannot show is published as it came.
        if (f.unknownType()) continue;
        const std::string text = trimmed(f.label);
        if (text.empty()) issue("Enter the question text.");
        else if (units(text) > kMaxLabel) issue("Question text is over 300 characters.");
        if (units(trimmed(f.hint)) > kMaxHint) issue("Help text is over 1000 characters.");
        if (units(trimmed(f.codaCode)) > kMaxCoda) issue("CODA code is over 64 characters.");
        if (hasType(f.type, {CbdeFieldType::select, CbdeFieldType::multiselect})) {
            const auto opts = trimmedAll(f.options);
            if (opts.empty()) issue("Add at least one option.");
            if (std::any_of(opts.begin(), opts.end(), [](const std::string& o) { return o.empty(); }))
                issue("Options cannot be blank.");
            if (std::set<std::string>(opts.begin(), opts.end()).size() != opts.size()) issue("Options must be unique.");
            if (opts.size() > kMaxOptions) issue("At most 100 options.");
            if (std::any_of(opts.begin(), opts.end(), [](const std::string& o) { return units(o) > kMaxOption; }))
                issue("Options are limited to 200 characters.");
        }
        if (f.epaDomain && !allowedEpaKeys.count(*f.epaDomain)) issue("Choose a valid EPA.");
        if (f.critical) {
            const auto fails = f.effectiveFailValues();
            const auto opts = trimmedAll(f.options);
            if (!f.canBeCritical()) issue("Only single-choice questions can be critical.");
            else if (fails.empty()) issue("Pick the answer(s) that fail this critical item.");
            else if (std::set<std::string>(fails.begin(), fails.end()).size() >=
                     std::set<std::string>(opts.begin(), opts.end()).size())
                issue("A critical item needs at least one passing answer.");
        }
        if (f.type == CbdeFieldType::likert5) {
            const auto labels = trimmedAll(f.scaleLabels);
            const auto named = std::count_if(labels.begin(), labels.end(), [](const std::string& l) { return !l.empty(); });
            if (f.isEntrustment() && named != 5) issue("Name all five entrustment levels.");
            else if (named != 0 && (labels.size() != 5 || named != 5)) issue("Label all five scale points, or none.");
            if (std::any_of(labels.begin(), labels.end(), [](const std::string& l) { return units(l) > kMaxScaleLabel; }))
                issue("Scale labels are limited to 200 characters.");
        }
        if (f.type == CbdeFieldType::longtext && f.maxChars && *f.maxChars <= 0)
            issue("Character limit must be a positive number.");
    }

    if (kind == CbdeTemplateKind::faculty) {
        auto signoff = std::find_if(fields.begin(), fields.end(), [](const RubricFieldDraft& f) { return f.isSignoff(); });
        if (signoff == fields.end()) {
            rubric("Faculty rubrics need the competency sign-off question.");
        } else {
            const auto opts = trimmedAll(signoff->options);
            const bool offers = std::all_of(kRubricSignoffAnswers.begin(), kRubricSignoffAnswers.end(), [&](const std::string& a) {
                return std::find(opts.begin(), opts.end(), a) != opts.end();
            });
            if (signoff->type != CbdeFieldType::select || !signoff->required || !offers)
                issues.push_back({"The sign-off question must stay a required single choice including " +
                                      kRubricSignoffAnswers[0] + " and " + kRubricSignoffAnswers[1] + ".",
                                  signoff->localId});
        }
    }
    return issues;
}

}  // namespace quorvane
