#include "app/models/cbde/cbde_records.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "platform/time/clock.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;
using platform::DateTime;

const Json* cbdeFind(const Json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

std::string cbdeTextForm(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

std::string cbdeText(const Json& j, const char* key) {
    const Json* v = cbdeFind(j, key);
    return v == nullptr || v->is_null() ? "" : cbdeTextForm(*v);
}

std::optional<std::string> cbdeOptionalText(const Json& j, const char* key) {
    const Json* v = cbdeFind(j, key);
    if (v == nullptr || v->is_null()) return std::nullopt;
    return cbdeTextForm(*v);
}

std::string cbdeTrim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return "";
    const auto last = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(first, last - first + 1);
}

std::optional<std::string> cbdeTrimmedText(const Json& j, const char* key) {
    auto t = cbdeOptionalText(j, key);
    if (!t) return std::nullopt;
    std::string trimmed = cbdeTrim(*t);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

std::optional<DateTime> cbdeTime(const Json& j, const char* key) { return cbdeReadTime(cbdeFind(j, key)); }

int cbdeNumber(const Json* v) {
    if (v == nullptr) return 0;
    if (v->is_number_integer()) return v->get<int>();
    if (v->is_number_float()) {
        const double d = v->get<double>();
        return std::isfinite(d) ? static_cast<int>(std::trunc(d)) : 0;
    }
    return 0;
}

std::optional<int> cbdeOptionalCount(const Json* v) {
    if (v == nullptr || v->is_null()) return std::nullopt;
    if (v->is_number()) return cbdeNumber(v);
    if (v->is_string()) {
        const std::string t = cbdeTrim(v->get<std::string>());
        if (t.empty()) return std::nullopt;
        std::size_t used = 0;
        try {
            const int n = std::stoi(t, &used, 10);
            if (used == t.size()) return n;
        } catch (const std::exception&) {
        }
        return std::nullopt;
    }
    return std::nullopt;
}

int cbdeCount(const Json* v) { return cbdeOptionalCount(v).value_or(0); }

DateTime cbdeNowUtc() { return platform::Clock::system().now().toUtc(); }

constexpr std::array<std::pair<const char*, CaseSubmissionStatus>, 5> kStatuses{{
    {"draft", CaseSubmissionStatus::draft},
    {"self_submitted", CaseSubmissionStatus::selfSubmitted},
    {"faculty_reviewing", CaseSubmissionStatus::facultyReviewing},
    {"signed_off", CaseSubmissionStatus::signedOff},
    {"needs_work", CaseSubmissionStatus::needsWork},
}};

std::string humanizeKey(const std::string& key) {
    std::string s = key;
    for (char& c : s)
        if (c == '_') c = ' ';
    s = cbdeTrim(s);
    if (s.empty()) return key;
    if (s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

std::string formatNumber(const Json& v) {
    if (v.is_number_integer()) return v.dump();
    const double d = v.get<double>();
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
    return v.dump();
}

// The shown form of one answer; none when there is nothing to show.
std::optional<std::string> formatAnswer(const Json* v, std::optional<CbdeFieldType> type) {
    if (v == nullptr || v->is_null()) return std::nullopt;
    if (v->is_string()) {
        std::string t = cbdeTrim(v->get<std::string>());
        if (t.empty()) return std::nullopt;
        return t;
    }
    if (v->is_boolean()) return std::string(v->get<bool>() ? "Yes" : "No");
    if (v->is_number()) {
        std::string n = formatNumber(*v);
        if (type == CbdeFieldType::likert5) n += "/5";
        return n;
    }
    if (v->is_array()) {
        std::string out;
        for (const Json& item : *v) {
            if (item.is_null()) continue;
            std::string t = cbdeTextForm(item);
            if (t.empty()) continue;
            out += (out.empty() ? "" : ", ") + t;
        }
        if (out.empty()) return std::nullopt;
        return out;
    }
    return v->dump();
}

}  // namespace

std::string cbdeWireTime(const DateTime& t) {
    return DateTime::fromMicrosecondsSinceEpoch(t.microsecondsSinceEpoch(), true).toIso8601();
}

std::optional<DateTime> cbdeReadTime(const Json* v) {
    if (v == nullptr || v->is_null()) return std::nullopt;
    const std::string text = cbdeTextForm(*v);
    if (text.empty()) return std::nullopt;
    return DateTime::parse(text);
}

std::string caseSubmissionStatusWire(CaseSubmissionStatus status) {
    for (const auto& [wire, s] : kStatuses)
        if (s == status) return wire;
    return "draft";
}

std::optional<CaseSubmissionStatus> caseSubmissionStatusFromWire(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    for (const auto& [wire, s] : kStatuses)
        if (*text == wire) return s;
    return std::nullopt;
}

CaseSubmissionModel CaseSubmissionModel::fromJson(const Json& json) {
    CaseSubmissionModel m;
    m.id = cbdeText(json, "id");
    m.caseId = cbdeText(json, "case_id");
    m.courseSpaceId = cbdeOptionalText(json, "course_space_id");
    m.assignmentId = cbdeOptionalText(json, "assignment_id");
    m.studentId = cbdeText(json, "student_id");
    m.status = caseSubmissionStatusFromWire(cbdeOptionalText(json, "status")).value_or(CaseSubmissionStatus::draft);
    m.createdAt = cbdeTime(json, "created_at").value_or(cbdeNowUtc());
    m.updatedAt = cbdeTime(json, "updated_at").value_or(m.createdAt);
    m.signedOffAt = cbdeTime(json, "signed_off_at");
    m.signedOffBy = cbdeOptionalText(json, "signed_off_by");
    m.claimedBy = cbdeOptionalText(json, "claimed_by");
    m.claimedAt = cbdeTime(json, "claimed_at");
    if (const Json* ids = cbdeFind(json, "procedure_category_ids"); ids && !ids->is_null()) {
        if (!ids->is_array()) throw std::invalid_argument("procedure_category_ids: not a list");
        for (const Json& id : *ids) {
            if (id.is_null()) continue;
            std::string t = cbdeTextForm(id);
            if (!t.empty()) m.procedureCategoryIds.push_back(std::move(t));
        }
    }
    m.gradingOrganizationIdKnown = cbdeFind(json, "grading_organization_id") != nullptr;
    m.gradingOrganizationId = cbdeTrimmedText(json, "grading_organization_id");
    m.contextName = cbdeTrimmedText(json, "context_name");
    m.assignmentName = cbdeTrimmedText(json, "assignment_name");
    m.assignmentDueAt = cbdeTime(json, "assignment_due_at");
    m.assignmentDefaultCategoryId = cbdeTrimmedText(json, "assignment_default_category_id");
    return m;
}

Json CaseSubmissionModel::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["case_id"] = caseId;
    if (courseSpaceId) j["course_space_id"] = *courseSpaceId;
    if (assignmentId) j["assignment_id"] = *assignmentId;
    j["student_id"] = studentId;
    j["status"] = caseSubmissionStatusWire(status);
    j["created_at"] = cbdeWireTime(createdAt);
    j["updated_at"] = cbdeWireTime(updatedAt);
    if (signedOffAt) j["signed_off_at"] = cbdeWireTime(*signedOffAt);
    if (signedOffBy) j["signed_off_by"] = *signedOffBy;
    if (claimedBy) j["claimed_by"] = *claimedBy;
    if (claimedAt) j["claimed_at"] = cbdeWireTime(*claimedAt);
    return j;
}

AssignmentModel AssignmentModel::fromJson(const Json& json) {
    AssignmentModel a;
    a.id = cbdeText(json, "id");
    a.courseSpaceId = cbdeText(json, "course_space_id");
    a.name = cbdeText(json, "name");
    a.description = cbdeOptionalText(json, "description");
    a.dueAt = cbdeTime(json, "due_at");
    a.defaultCategoryId = cbdeOptionalText(json, "default_category_id");
    a.createdAt = cbdeTime(json, "created_at").value_or(cbdeNowUtc());
    a.archivedAt = cbdeTime(json, "archived_at");
    a.createdBy = cbdeText(json, "created_by");
    return a;
}

Json AssignmentModel::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["course_space_id"] = courseSpaceId;
    j["name"] = name;
    if (description) j["description"] = *description;
    if (dueAt) j["due_at"] = cbdeWireTime(*dueAt);
    if (defaultCategoryId) j["default_category_id"] = *defaultCategoryId;
    j["created_at"] = cbdeWireTime(createdAt);
    if (archivedAt) j["archived_at"] = cbdeWireTime(*archivedAt);
    j["created_by"] = createdBy;
    return j;
}

ProcedureCategoryModel ProcedureCategoryModel::fromJson(const Json& json) {
    ProcedureCategoryModel c;
    c.id = cbdeText(json, "id");
    c.displayName = cbdeText(json, "display_name");
    c.codaDomain = cbdeOptionalText(json, "coda_domain");
    c.sortOrder = cbdeNumber(cbdeFind(json, "sort_order"));
    return c;
}

Json ProcedureCategoryModel::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["display_name"] = displayName;
    if (codaDomain) j["coda_domain"] = *codaDomain;
    j["sort_order"] = sortOrder;
    return j;
}

std::string humanizeCategoryId(const std::string& id) {
    std::string s = id;
    for (char& c : s)
        if (c == '_') c = ' ';
    s = cbdeTrim(s);
    if (s.empty()) return "Other";
    if (s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

CompetencyCategoryProgress CompetencyCategoryProgress::fromJson(const Json& json) {
    CompetencyCategoryProgress p;
    p.categoryId = cbdeText(json, "category_id");
    p.displayName = cbdeText(json, "display_name");
    p.signedOffCount = cbdeCount(cbdeFind(json, "signed_off_count"));
    p.submittedCount = cbdeCount(cbdeFind(json, "submitted_count"));
    p.needsWorkCount = cbdeCount(cbdeFind(json, "needs_work_count"));
    p.minimumRequired = cbdeOptionalCount(cbdeFind(json, "minimum_required"));
    p.deltaToMinimum = cbdeOptionalCount(cbdeFind(json, "delta_to_minimum"));
    return p;
}

Json CompetencyCategoryProgress::toJson() const {
    return Json{{"category_id", categoryId},
                {"display_name", displayName},
                {"signed_off_count", signedOffCount},
                {"submitted_count", submittedCount},
                {"needs_work_count", needsWorkCount},
                {"minimum_required", minimumRequired ? Json(*minimumRequired) : Json(nullptr)},
                {"delta_to_minimum", deltaToMinimum ? Json(*deltaToMinimum) : Json(nullptr)}};
}

CompetencyProgressModel CompetencyProgressModel::fromJson(const Json& json) {
    CompetencyProgressModel m;
    m.studentId = cbdeText(json, "student_id");
    m.computedAt = cbdeTime(json, "computed_at").value_or(cbdeNowUtc());
    if (const Json* rows = cbdeFind(json, "by_category"); rows && rows->is_array())
        for (const Json& row : *rows)
            if (row.is_object()) m.categories.push_back(CompetencyCategoryProgress::fromJson(row));
    m.totalSignedOff = cbdeNumber(cbdeFind(json, "total_signed_off"));
    return m;
}

std::string cbdeDecisionLabel(CbdeDecision decision) {
    return decision == CbdeDecision::needsWork ? "Needs work" : "Signed off";
}

CbdeDecision cbdeDecisionFromWire(const Json* value) {
    if (value != nullptr && !value->is_null() && cbdeTextForm(*value) == "needs_work") return CbdeDecision::needsWork;
    return CbdeDecision::signedOff;
}

CaseAssessmentRecord CaseAssessmentRecord::fromJson(const Json& json) {
    CaseAssessmentRecord r;
    r.id = cbdeText(json, "id");
    r.submissionId = cbdeText(json, "submission_id");
    r.kind = cbdeText(json, "kind");
    r.responderId = cbdeText(json, "responder_id");
    r.createdAt = cbdeTime(json, "created_at").value_or(DateTime::fromMicrosecondsSinceEpoch(0, true));
    if (const Json* answers = cbdeFind(json, "response_json"); answers && answers->is_object()) r.responseJson = *answers;
    r.templateId = cbdeOptionalText(json, "template_id");
    r.templateName = cbdeOptionalText(json, "template_name");
    if (const Json* schema = cbdeFind(json, "template_schema"); schema && schema->is_object())
        r.templateSchema = CbdeFormSchema::fromJson(*schema);
    r.templateProcedureCategoryId = cbdeOptionalText(json, "template_procedure_category_id");
    return r;
}

CbdeDecision CaseAssessmentRecord::decision() const { return cbdeDecisionFromWire(cbdeFind(responseJson, "competency_signoff")); }

std::vector<CbdeFeedbackLine> CaseAssessmentRecord::ratings() const { return lines(false); }
std::vector<CbdeFeedbackLine> CaseAssessmentRecord::comments() const { return lines(true); }

std::vector<CbdeFeedbackLine> CaseAssessmentRecord::lines(bool text) const {
    std::vector<CbdeFeedbackLine> out;
    if (templateSchema && !templateSchema->fields.empty()) {
        for (const CbdeFieldSchema& f : templateSchema->fields) {
            if (f.key == "competency_signoff") continue;
            const bool isText = f.type == CbdeFieldType::text || f.type == CbdeFieldType::longtext;
            if (isText != text) continue;
            auto shown = formatAnswer(cbdeFind(responseJson, f.key.c_str()), f.type);
            if (!shown) continue;
            out.push_back({f.label.empty() ? humanizeKey(f.key) : f.label, *shown});
        }
        return out;
    }
    for (auto it = responseJson.begin(); it != responseJson.end(); ++it) {
        if (it.key() == "competency_signoff") continue;
        if (it.value().is_string() != text) continue;
        auto shown = formatAnswer(&it.value(), std::nullopt);
        if (!shown) continue;
        out.push_back({humanizeKey(it.key()), *shown});
    }
    return out;
}

CbdeFeedbackItem CbdeFeedbackItem::fromJson(const Json& json) {
    CbdeFeedbackItem f;
    f.assessmentId = cbdeText(json, "assessment_id");
    f.submissionId = cbdeText(json, "submission_id");
    f.caseId = cbdeText(json, "case_id");
    f.caseTitle = cbdeOptionalText(json, "case_title");
    f.decision = cbdeDecisionFromWire(cbdeFind(json, "decision"));
    f.responderId = cbdeText(json, "responder_id");
    f.createdAt = cbdeTime(json, "created_at").value_or(DateTime::fromMicrosecondsSinceEpoch(0, true));
    f.procedure = cbdeOptionalText(json, "procedure");
    f.courseSpaceId = cbdeOptionalText(json, "course_space_id");
    return f;
}

const GradingQueueResult GradingQueueResult::empty{};

}  // namespace quorvane
