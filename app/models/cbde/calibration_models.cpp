#include "app/models/cbde/calibration_models.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "app/utils/json_values.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;
using platform::DateTime;

const Json* find(const Json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

const Json& emptyObject() {
    static const Json empty = Json::object();
    return empty;
}

// An object member, or an empty object when it is missing or not an object.
const Json& objectAt(const Json& j, const char* key) {
    const Json* v = find(j, key);
    return v && v->is_object() ? *v : emptyObject();
}

std::string textForm(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

std::optional<std::string> optionalText(const Json& j, const char* key) {
    const Json* v = find(j, key);
    if (!v || v->is_null()) return std::nullopt;
    return textForm(*v);
}

std::string text(const Json& j, const char* key, const std::string& fallback = {}) {
    return optionalText(j, key).value_or(fallback);
}

bool flag(const Json& j, const char* key) {
    const Json* v = find(j, key);
    return v && v->is_boolean() && v->get<bool>();
}

std::optional<int> optionalInt(const Json& j, const char* key) {
    const Json* v = find(j, key);
    if (!v || !v->is_number()) return std::nullopt;
    if (v->is_number_float()) {
        const double d = std::trunc(v->get<double>());
        if (!std::isfinite(d)) return std::nullopt;
        return static_cast<int>(std::clamp(d, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
    }
    const auto whole = json_fields::_int(v);
    if (!whole) return v->is_number_unsigned() ? std::optional<int>(INT_MAX) : std::nullopt;
    return static_cast<int>(std::clamp<std::int64_t>(*whole, INT_MIN, INT_MAX));
}

int integer(const Json& j, const char* key) { return optionalInt(j, key).value_or(0); }

std::optional<double> real(const Json& j, const char* key) { return json_fields::_double(find(j, key)); }

std::optional<DateTime> time(const Json& j, const char* key) { return json_fields::_date(find(j, key)); }

Json raw(const Json& j, const char* key) {
    const Json* v = find(j, key);
    return v ? *v : Json(nullptr);
}

std::vector<std::string> texts(const Json& j, const char* key) {
    std::vector<std::string> out;
    const Json* v = find(j, key);
    if (!v || !v->is_array()) return out;
    for (const Json& e : *v) out.push_back(textForm(e));
    return out;
}

// The object elements of an array member, each read with `read`.
template <class T, class Read>
std::vector<T> maps(const Json& j, const char* key, Read read) {
    std::vector<T> out;
    const Json* v = find(j, key);
    if (!v || !v->is_array()) return out;
    for (const Json& e : *v)
        if (e.is_object()) out.push_back(read(e));
    return out;
}

// round(|value| * 100) with halves away from zero, from the double's exact
// binary value (value = mantissa * 2^exponent), signed.
std::int64_t hundredths(double value, bool& negative) {
    negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    // Whole numbers already: nothing to round.
    if (magnitude >= 0x1p56) return static_cast<std::int64_t>(std::min(magnitude * 100, 9.2e18));
    int exponent = 0;
    const double fraction = std::frexp(magnitude, &exponent);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int shift = 53 - exponent;  // magnitude = mantissa / 2^shift
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * 100;
    if (shift <= 0) return static_cast<std::int64_t>(scaled << -shift);
    if (shift >= 127) return 0;
    const unsigned __int128 whole = scaled >> shift;
    const unsigned __int128 rest = scaled - (whole << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    return static_cast<std::int64_t>(whole + (rest >= half ? 1 : 0));
}

}  // namespace

CalibrationAccess CalibrationAccess::fromJson(const Json& json) {
    CalibrationAccess a;
    a.available = flag(json, "available");
    a.isAdmin = flag(json, "is_admin");
    a.isStaff = flag(json, "is_staff");
    return a;
}

CalibrationRoundSummary CalibrationRoundSummary::fromJson(const Json& json) {
    CalibrationRoundSummary r;
    r.id = text(json, "id");
    r.name = text(json, "name", r.name);
    r.status = text(json, "status", r.status);
    r.revealPolicy = text(json, "reveal_policy", r.revealPolicy);
    r.templateName = text(json, "template_name", r.templateName);
    r.templateVersion = integer(json, "template_version");
    r.schoolSpaceId = optionalText(json, "school_space_id");
    r.schoolName = optionalText(json, "school_name");
    r.dueAt = time(json, "due_at");
    r.closedAt = time(json, "closed_at");
    r.participants = integer(json, "participants");
    r.submitted = integer(json, "submitted");
    r.cases = integer(json, "cases");
    r.myGraded = integer(json, "my_graded");
    r.mySubmittedAt = time(json, "my_submitted_at");
    r.flaggedItems = optionalInt(json, "flagged_items");
    return r;
}

CalibrationCase CalibrationCase::fromJson(const Json& json) {
    CalibrationCase c;
    c.slotId = text(json, "slot_id");
    c.label = text(json, "label", c.label);
    c.procedureCategoryIds = texts(json, "procedure_category_ids");
    c.title = optionalText(json, "title");
    c.description = optionalText(json, "description");
    const Json& source = objectAt(json, "source");
    c.courseName = optionalText(source, "course_name");
    c.submittedAt = time(source, "submitted_at");
    return c;
}

CalibrationMyGrade CalibrationMyGrade::fromJson(const Json& json) {
    CalibrationMyGrade g;
    g.slotId = text(json, "slot_id");
    g.responseJson = objectAt(json, "response_json");
    g.locked = flag(json, "locked");
    return g;
}

CalibrationParticipant CalibrationParticipant::fromJson(const Json& json) {
    CalibrationParticipant p;
    p.name = text(json, "name", p.name);
    p.graded = integer(json, "graded");
    p.submittedAt = time(json, "submitted_at");
    return p;
}

CalibrationRoundDetail CalibrationRoundDetail::fromJson(const Json& json) {
    CalibrationRoundDetail d;
    const Json& round = objectAt(json, "round");
    d.round = CalibrationRoundSummary::fromJson(round);
    d.showCaseText = flag(round, "show_case_text");
    d.role = text(json, "role", d.role);
    d.isParticipant = flag(json, "is_participant");
    d.canGrade = flag(json, "can_grade");
    const Json& report = objectAt(json, "report_access");
    d.reportAllowed = flag(report, "allowed");
    d.reportReason = optionalText(report, "reason");
    if (const Json* schema = find(json, "schema_json"); schema && schema->is_object()) d.schemaJson = *schema;
    d.cases = maps<CalibrationCase>(json, "cases", CalibrationCase::fromJson);
    d.myGrades = maps<CalibrationMyGrade>(json, "my_grades", CalibrationMyGrade::fromJson);
    const Json& progress = objectAt(json, "progress");
    d.participantCount = integer(progress, "participants");
    d.submittedCount = integer(progress, "submitted");
    d.mySubmittedAt = time(json, "my_submitted_at");
    d.participants = maps<CalibrationParticipant>(json, "participants", CalibrationParticipant::fromJson);
    return d;
}

const CalibrationMyGrade* CalibrationRoundDetail::gradeFor(const std::string& slotId) const {
    for (const auto& g : myGrades)
        if (g.slotId == slotId) return &g;
    return nullptr;
}

int CalibrationRoundDetail::gradedCount() const {
    return static_cast<int>(
        std::count_if(cases.begin(), cases.end(), [this](const CalibrationCase& c) { return gradeFor(c.slotId) != nullptr; }));
}

CalibrationCandidateCase CalibrationCandidateCase::fromJson(const Json& json) {
    CalibrationCandidateCase c;
    c.submissionId = text(json, "submission_id");
    c.title = text(json, "title", c.title);
    c.courseName = optionalText(json, "course_name");
    c.submittedAt = time(json, "submitted_at");
    c.procedureCategoryIds = texts(json, "procedure_category_ids");
    return c;
}

CalibrationRubricOption CalibrationRubricOption::fromJson(const Json& json) {
    CalibrationRubricOption r;
    r.id = text(json, "id");
    r.name = text(json, "name");
    r.version = integer(json, "version");
    r.isDefault = flag(json, "is_default");
    return r;
}

CalibrationCandidates CalibrationCandidates::fromJson(const Json& json) {
    CalibrationCandidates c;
    c.cases = maps<CalibrationCandidateCase>(json, "cases", CalibrationCandidateCase::fromJson);
    c.faculty = maps<CalibrationFacultyMember>(json, "faculty", [](const Json& f) {
        return CalibrationFacultyMember{text(f, "id"), text(f, "name")};
    });
    c.rubrics = maps<CalibrationRubricOption>(json, "rubrics", CalibrationRubricOption::fromJson);
    return c;
}

CalibrationGraderStats CalibrationGraderStats::fromJson(const Json& json) {
    CalibrationGraderStats g;
    g.name = optionalText(json, "name");
    g.meanDeviation = real(json, "mean_deviation");
    g.lean = optionalText(json, "lean");
    g.categoricalAgreement = real(json, "categorical_agreement");
    return g;
}

CalibrationValueCount CalibrationValueCount::fromJson(const Json& json) {
    return {raw(json, "value"), integer(json, "count")};
}

CalibrationItemCase CalibrationItemCase::fromJson(const Json& json) {
    CalibrationItemCase c;
    c.slotId = text(json, "slot_id");
    c.label = text(json, "label");
    c.distribution = maps<CalibrationValueCount>(json, "distribution", CalibrationValueCount::fromJson);
    c.center = raw(json, "center");
    c.anchor = raw(json, "anchor");
    return c;
}

CalibrationItemStats CalibrationItemStats::fromJson(const Json& json) {
    CalibrationItemStats s;
    s.key = text(json, "key");
    s.label = text(json, "label");
    s.type = text(json, "type");
    s.statisticLabel = text(json, "statistic_label", s.statisticLabel);
    s.flagged = flag(json, "flagged");
    s.lowData = flag(json, "low_data");
    s.statistic = real(json, "statistic");
    s.pctExact = real(json, "pct_exact");
    s.pctWithinOne = real(json, "pct_within_one");
    s.cases = maps<CalibrationItemCase>(json, "cases", CalibrationItemCase::fromJson);
    return s;
}

CalibrationTrendPoint CalibrationTrendPoint::fromJson(const Json& json) {
    CalibrationTrendPoint t;
    t.name = text(json, "name");
    t.closedAt = time(json, "closed_at");
    t.meanPctExact = real(json, "mean_pct_exact");
    t.meanAlpha = real(json, "mean_alpha");
    t.meanKappa = real(json, "mean_kappa");
    // Here the key holds the flagged items themselves.
    if (const Json* flagged = find(json, "flagged_items"); flagged && flagged->is_array())
        t.flaggedCount = static_cast<int>(flagged->size());
    return t;
}

CalibrationReport CalibrationReport::fromJson(const Json& json) {
    CalibrationReport r;
    const Json* view = find(json, "view");
    r.isAdminView = view && view->is_string() && view->get<std::string>() == "admin";
    r.items = maps<CalibrationItemStats>(json, "items", CalibrationItemStats::fromJson);
    r.trend = maps<CalibrationTrendPoint>(json, "trend", CalibrationTrendPoint::fromJson);
    const Json& overall = objectAt(json, "overall");
    r.graderCount = integer(overall, "graders");
    r.meanPctExact = real(overall, "mean_pct_exact");
    r.meanAlpha = real(overall, "mean_alpha");
    r.meanKappa = real(overall, "mean_kappa");
    if (const Json* mine = find(json, "my_position"); mine && mine->is_object())
        r.myPosition = CalibrationGraderStats::fromJson(*mine);
    r.graders = maps<CalibrationGraderStats>(json, "graders", CalibrationGraderStats::fromJson);
    const Json& thresholds = objectAt(json, "thresholds");
    r.alphaThreshold = real(thresholds, "alpha").value_or(r.alphaThreshold);
    r.kappaThreshold = real(thresholds, "kappa").value_or(r.kappaThreshold);
    return r;
}

std::vector<CalibrationItemStats> CalibrationReport::flagged() const {
    std::vector<CalibrationItemStats> out;
    std::copy_if(items.begin(), items.end(), std::back_inserter(out), [](const CalibrationItemStats& s) { return s.flagged; });
    return out;
}

CalibrationAnchor CalibrationAnchor::fromJson(const Json& json) {
    CalibrationAnchor a;
    a.slotId = text(json, "slot_id");
    a.itemKey = text(json, "item_key");
    a.value = raw(json, "value");
    a.rationale = text(json, "rationale");
    a.itemLabel = optionalText(json, "item_label");
    return a;
}

CalibrationExemplarRound CalibrationExemplarRound::fromJson(const Json& json) {
    CalibrationExemplarRound r;
    r.roundId = text(json, "round_id");
    r.roundName = text(json, "round_name");
    r.closedAt = time(json, "closed_at");
    r.templateName = optionalText(json, "template_name");
    r.cases = maps<CalibrationExemplarCase>(json, "cases", [](const Json& c) {
        CalibrationExemplarCase e;
        e.label = text(c, "label");
        e.title = optionalText(c, "title");
        e.description = optionalText(c, "description");
        e.anchors = maps<CalibrationAnchor>(c, "anchors", CalibrationAnchor::fromJson);
        return e;
    });
    return r;
}

CalibrationPhoto CalibrationPhoto::fromJson(const Json& json) {
    CalibrationPhoto p;
    const Json& urls = objectAt(json, "urls");
    p.url = optionalText(json, "url").value_or(text(urls, "original"));
    p.medium = optionalText(urls, "medium");
    p.caption = optionalText(json, "caption");
    p.toothNumber = optionalText(json, "tooth_number");
    p.procedureStage = optionalText(json, "procedure_stage");
    return p;
}

CalibrationPhotoSet CalibrationPhotoSet::fromJson(const Json& json) {
    CalibrationPhotoSet s;
    for (auto& photo : maps<CalibrationPhoto>(json, "photos", CalibrationPhoto::fromJson))
        if (!photo.url.empty()) s.photos.push_back(std::move(photo));
    s.withheld = flag(json, "withheld");
    s.withheldCount = integer(json, "withheld_count");
    s.reason = optionalText(json, "reason");
    return s;
}

std::string calibrationValueLabel(const Json& value) {
    if (value.is_null()) return "-";
    if (value.is_boolean()) return value.get<bool>() ? "Yes" : "No";
    if (value.is_array()) {
        std::string out;
        for (std::size_t i = 0; i < value.size(); ++i) out += (i ? " / " : "") + calibrationValueLabel(value[i]);
        return out;
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 0x1p63) return std::to_string(static_cast<std::int64_t>(d));
    }
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        if (s == "signed_off") return "Signed off";
        if (s == "needs_work") return "Needs work";
        return s;
    }
    return value.dump();
}

std::string calibrationStat(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return "n/a";
    bool negative = false;
    const std::int64_t h = hundredths(*value, negative);
    const std::string cents = std::to_string(h % 100);
    return std::string(negative && h != 0 ? "-" : "") + std::to_string(h / 100) + "." + (cents.size() < 2 ? "0" : "") + cents;
}

std::string calibrationPct(std::optional<double> fraction) {
    if (!fraction || !std::isfinite(*fraction)) return "n/a";
    bool negative = false;
    const std::int64_t h = hundredths(*fraction, negative);
    return std::string(negative && h != 0 ? "-" : "") + std::to_string(h) + "%";
}

}  // namespace quorvane
