#include "app/repositories/calibration/calibration_grpc.h"

#include <algorithm>
#include <optional>
#include <vector>
#include <utility>

#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/services/grpc/dispatch/canonical_error.h"
#include "app/utils/export_file_name.h"
#include "platform/async/errors.h"
#include "platform/time/date_time.h"
#include "vorn/v1/cbde_service.pb.h"

namespace quorvane {

namespace v1 = ::vorn::v1;

namespace {

struct ReasonRow {
    std::string_view reason;
    int status;
    const char* text;
};

constexpr ReasonRow kReasons[] = {
    {"calibration_unavailable", 503, "Calibration is not available yet."},
    {"after_close", 403, "This opens when the round closes."},
    {"submit_first", 403, "Submit your own grades to see the group results."},
    {"round_closed", 409, "This round is closed."},
    {"already_submitted", 409, "You already submitted this round."},
    {"round_open", 409, "Close the round before recording anchors."},
    {"incomplete", 400, "Grade every case before submitting."},
    {"unknown_case", 400, "Some cases are not submitted cases of this school's courses."},
};

}  // namespace

CbdeApiException calibrationErrorFromCode(std::string_view text) {
    const std::size_t colon = text.find(':');
    const std::string_view code = text.substr(0, colon);
    std::optional<std::string> reason;
    if (colon != std::string_view::npos) reason = std::string(text.substr(colon + 1));
    if (code == "not_found") return CbdeApiException(404, "Not found");
    if (code == "permission_denied") return CbdeApiException(403, kCbdeAccessRefused);
    if (code == "invalid_argument") return CbdeApiException(400, "Invalid request");
    if (code != "failed_precondition") return CbdeApiException(500, "Request failed");
    for (const ReasonRow& row : kReasons)
        if (reason && *reason == row.reason) return CbdeApiException(row.status, row.text, reason);
    return CbdeApiException(409, "Request not allowed right now.", reason);
}

CbdeApiException calibrationGrpcException(int code, const std::string& reason, bool hasReason) {
    if (hasReason) return calibrationErrorFromCode(reason);
    if (code == static_cast<int>(GrpcStatusCode::unavailable))
        return CbdeApiException(0, "Couldn't reach Quorvane. Check your connection.");
    return CbdeApiException(500, "Request failed");
}

void rethrowCalibrationGrpc(std::exception_ptr failure) {
    if (const auto* e = platform::errorAs<GrpcStatusError>(failure)) {
        const std::optional<std::string> reason = canonicalErrorReason(*e);
        throw calibrationGrpcException(e->codeNumber(), reason.value_or(""), reason.has_value());
    }
    std::rethrow_exception(failure);
}

void throwForCalibrationError(const std::string& errorText) {
    if (!errorText.empty()) throw calibrationErrorFromCode(errorText);
}

std::exception_ptr calibrationReplayable(std::exception_ptr failure) {
    const auto* e = platform::errorAs<GrpcStatusError>(failure);
    if (e != nullptr && (e->code() == GrpcStatusCode::internal || e->code() == GrpcStatusCode::deadlineExceeded))
        return std::make_exception_ptr(
            GrpcStatusError(GrpcStatusCode::unavailable, "gRPC " + std::to_string(e->codeNumber()) + ": replay on REST"));
    return failure;
}

std::string safeExportFileName(std::string_view proposed, const std::string& format) {
    return safeExportFileName(proposed, format, "calibration-evidence");
}

namespace {

using Json = nlohmann::ordered_json;

Json timeOrNull(bool present, const google::protobuf::Timestamp& time) {
    return present ? Json(calibrationWireTimeText(time)) : Json(nullptr);
}

// Empty text stands for `fallback`; anything else must parse.
Json embedded(const std::string& text, Json fallback) {
    if (text.empty()) return fallback;
    return Json::parse(text);
}

template <class Repeated>
Json texts(const Repeated& values) {
    Json out = Json::array();
    for (const auto& v : values) out.push_back(v);
    return out;
}

Json caseJson(const v1::CalibrationCaseSlot& slot) {
    Json out{{"slot_id", slot.slot_id()},
             {"label", slot.label()},
             {"position", slot.position()},
             {"procedure_category_ids", texts(slot.procedure_category_ids())}};
    if (slot.has_title()) out["title"] = slot.title();
    if (slot.has_description()) out["description"] = slot.description();
    if (slot.has_source()) {
        const v1::CalibrationCaseSource& source = slot.source();
        out["source"] = Json{{"case_id", source.has_case_id() ? Json(source.case_id()) : Json(nullptr)},
                             {"course_name", source.has_course_name() ? Json(source.course_name()) : Json(nullptr)},
                             {"submitted_at", timeOrNull(source.has_submitted_at(), source.submitted_at())}};
    }
    return out;
}

}  // namespace

std::string calibrationWireTimeText(const google::protobuf::Timestamp& time) {
    const std::int64_t us = time.seconds() * 1000000 + time.nanos() / 1000;
    return platform::DateTime::fromMicrosecondsSinceEpoch(us, true).toIso8601();
}

Json calibrationRoundJson(const v1::CalibrationRound& round) {
    return Json{{"id", round.id()},
                {"school_space_id", round.school_space_id()},
                {"name", round.name()},
                {"template_id", round.template_id()},
                {"template_version", round.template_version()},
                {"template_name", round.has_template_name() ? Json(round.template_name()) : Json(nullptr)},
                {"reveal_policy", round.reveal_policy()},
                {"show_case_text", round.show_case_text()},
                {"status", round.status()},
                {"created_at", timeOrNull(round.has_created_at(), round.created_at())},
                {"due_at", timeOrNull(round.has_due_at(), round.due_at())},
                {"closed_at", timeOrNull(round.has_closed_at(), round.closed_at())}};
}

Json calibrationRoundSummaryJson(const v1::CalibrationRoundSummary& summary) {
    Json out = calibrationRoundJson(summary.round());
    out["my_submitted_at"] = timeOrNull(summary.has_my_submitted_at(), summary.my_submitted_at());
    if (summary.has_school_name()) out["school_name"] = summary.school_name();
    if (summary.has_my_graded()) out["my_graded"] = summary.my_graded();
    out["cases"] = summary.cases();
    if (summary.has_participants()) out["participants"] = summary.participants();
    if (summary.has_submitted()) out["submitted"] = summary.submitted();
    if (summary.has_flagged_items()) out["flagged_items"] = summary.flagged_items();
    return out;
}

Json calibrationSchoolRoundsJson(const v1::ListSchoolCalibrationRoundsResponse& reply) {
    Json rounds = Json::array();
    for (const auto& r : reply.rounds()) rounds.push_back(calibrationRoundSummaryJson(r));
    return Json{{"rounds", std::move(rounds)}, {"trend", embedded(reply.trend_json(), Json::array())}};
}

Json calibrationCandidatesJson(const v1::GetCalibrationCandidatesResponse& reply) {
    Json cases = Json::array();
    for (const auto& c : reply.cases())
        cases.push_back(Json{{"submission_id", c.submission_id()},
                             {"title", c.title()},
                             {"course_name", c.has_course_name() ? Json(c.course_name()) : Json(nullptr)},
                             {"status", c.status()},
                             {"submitted_at", timeOrNull(c.has_submitted_at(), c.submitted_at())},
                             {"procedure_category_ids", texts(c.procedure_category_ids())}});
    Json faculty = Json::array();
    for (const auto& f : reply.faculty()) faculty.push_back(Json{{"id", f.id()}, {"name", f.name()}});
    Json rubrics = Json::array();
    for (const auto& r : reply.rubrics())
        rubrics.push_back(Json{{"id", r.id()},
                               {"name", r.name()},
                               {"version", r.version()},
                               {"is_default", r.is_default()},
                               {"procedure_category_id",
                                r.has_procedure_category_id() ? Json(r.procedure_category_id()) : Json(nullptr)}});
    return Json{{"cases", std::move(cases)}, {"faculty", std::move(faculty)}, {"rubrics", std::move(rubrics)}};
}

Json calibrationRoundDetailJson(const v1::GetCalibrationRoundResponse& reply) {
    Json round = calibrationRoundJson(reply.round());
    round["school_name"] = reply.has_school_name() ? Json(reply.school_name()) : Json(nullptr);
    Json out{{"round", std::move(round)},
             {"role", reply.role()},
             {"is_participant", reply.is_participant()},
             {"my_submitted_at", timeOrNull(reply.has_my_submitted_at(), reply.my_submitted_at())},
             {"can_grade", reply.can_grade()},
             {"report_access",
              Json{{"allowed", reply.report_allowed()},
                   {"reason", reply.has_report_refusal() ? Json(reply.report_refusal()) : Json(nullptr)}}},
             {"schema_json", embedded(reply.schema_json(), Json::object())}};
    Json cases = Json::array();
    for (const auto& slot : reply.cases()) cases.push_back(caseJson(slot));
    out["cases"] = std::move(cases);
    Json grades = Json::array();
    for (const auto& g : reply.my_grades())
        grades.push_back(Json{{"slot_id", g.slot_id()},
                              {"response_json", embedded(g.response_json(), Json::object())},
                              {"updated_at", timeOrNull(g.has_updated_at(), g.updated_at())},
                              {"locked", g.locked()}});
    out["my_grades"] = std::move(grades);
    out["progress"] = Json{{"participants", reply.participant_count()}, {"submitted", reply.submitted_count()}};
    if (reply.role() == "admin") {
        Json participants = Json::array();
        for (const auto& p : reply.participants())
            participants.push_back(Json{{"user_id", p.user_id()},
                                        {"name", p.name()},
                                        {"invited_at", timeOrNull(p.has_invited_at(), p.invited_at())},
                                        {"submitted_at", timeOrNull(p.has_submitted_at(), p.submitted_at())},
                                        {"graded", p.graded()}});
        out["participants"] = std::move(participants);
    }
    return out;
}

Json calibrationReportJson(const v1::GetCalibrationReportResponse& reply) {
    Json report = embedded(reply.report_json(), Json::object());
    Json out = report.is_object() ? std::move(report) : Json::object();
    out["round"] = calibrationRoundJson(reply.round());
    out["trend"] = embedded(reply.trend_json(), Json::array());
    return out;
}

Json calibrationAnchorJson(const v1::CalibrationAnchor& anchor) {
    Json out{{"slot_id", anchor.slot_id()},
             {"item_key", anchor.item_key()},
             {"value", embedded(anchor.value_json(), Json(nullptr))},
             {"rationale", anchor.rationale()},
             {"set_by_name", anchor.set_by_name()},
             {"set_at", timeOrNull(anchor.has_set_at(), anchor.set_at())}};
    if (anchor.has_item_label()) out["item_label"] = anchor.item_label();
    return out;
}

Json calibrationExemplarJson(const v1::CalibrationExemplarRound& round) {
    Json cases = Json::array();
    for (const auto& c : round.cases()) {
        Json one{{"slot_id", c.slot_id()},
                 {"label", c.label()},
                 {"procedure_category_ids", texts(c.procedure_category_ids())}};
        if (c.has_title()) one["title"] = c.title();
        if (c.has_description()) one["description"] = c.description();
        Json anchors = Json::array();
        for (const auto& a : c.anchors()) anchors.push_back(calibrationAnchorJson(a));
        one["anchors"] = std::move(anchors);
        cases.push_back(std::move(one));
    }
    return Json{{"round_id", round.round_id()},
                {"round_name", round.round_name()},
                {"closed_at", timeOrNull(round.has_closed_at(), round.closed_at())},
                {"template_name", round.has_template_name() ? Json(round.template_name()) : Json(nullptr)},
                {"template_version", round.template_version()},
                {"cases", std::move(cases)}};
}

Json calibrationPhotosJson(const v1::GetCalibrationCasePhotosResponse& reply) {
    Json photos = Json::array();
    for (const auto& p : reply.photos()) {
        Json urls = Json::object();
        // A map's order on the wire is not fixed: sizes are written sorted.
        std::vector<std::pair<std::string, std::string>> sorted(p.urls().begin(), p.urls().end());
        std::sort(sorted.begin(), sorted.end());
        for (auto& [size, address] : sorted) urls[size] = address;
        Json one{{"index", p.index()}, {"url", p.has_url() ? Json(p.url()) : Json(nullptr)}, {"urls", std::move(urls)}};
        if (p.has_caption()) one["caption"] = p.caption();
        one["tooth_number"] = p.has_tooth_number() ? Json(p.tooth_number()) : Json(nullptr);
        one["procedure_stage"] = p.has_procedure_stage() ? Json(p.procedure_stage()) : Json(nullptr);
        one["cdt_code"] = p.has_cdt_code() ? Json(p.cdt_code()) : Json(nullptr);
        photos.push_back(std::move(one));
    }
    Json out{{"photos", std::move(photos)}, {"withheld", reply.withheld()}, {"withheld_count", reply.withheld_count()}};
    if (reply.has_withheld_reason()) out["reason"] = reply.withheld_reason();
    return out;
}

}  // namespace quorvane
