#include "devserver/areas/calibration/calibration_api.h"
#include "devserver/areas/calibration/calibration_export.h"
#include "devserver/areas/cbde/cbde_api.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/areas/spaces/space_store.h"
#include "devserver/server/grpc_services.h"
#include "devserver/server/store.h"
#include "google/rpc/error_details.pb.h"
#include "google/rpc/status.pb.h"
#include "vorn/v1/cbde_service.grpc.pb.h"

#include <grpcpp/server_context.h>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;
namespace v1 = ::vorn::v1;
using namespace cbde_methods;

void cbdeStamp(const Json& text, google::protobuf::Timestamp* out) {
    // The REST form is the one source: its UTC text back to seconds.
    std::tm tm{};
    const std::string t = text.get<std::string>();
    if (strptime(t.c_str(), "%Y-%m-%dT%H:%M:%S", &tm) != nullptr) out->set_seconds(timegm(&tm));
}

void cbdeToWire(const Json& j, v1::CbdeSubmission* out) {
    out->set_id(j.value("id", ""));
    out->set_case_id(j.value("case_id", ""));
    if (j["course_space_id"].is_string()) out->set_course_space_id(j["course_space_id"].get<std::string>());
    if (j["assignment_id"].is_string()) out->set_assignment_id(j["assignment_id"].get<std::string>());
    out->set_student_id(j.value("student_id", ""));
    out->set_status(j.value("status", ""));
    cbdeStamp(j["created_at"], out->mutable_created_at());
    cbdeStamp(j["updated_at"], out->mutable_updated_at());
    if (j["signed_off_at"].is_string()) cbdeStamp(j["signed_off_at"], out->mutable_signed_off_at());
    if (j["signed_off_by"].is_string()) out->set_signed_off_by(j["signed_off_by"].get<std::string>());
    if (j["claimed_by"].is_string()) out->set_claimed_by(j["claimed_by"].get<std::string>());
    if (j["claimed_at"].is_string()) cbdeStamp(j["claimed_at"], out->mutable_claimed_at());
}

template <class Item>
void cbdeCategories(const Json& j, Item* item) {
    for (const Json& id : j["procedure_category_ids"]) item->add_procedure_category_ids(id.get<std::string>());
}

// ---- calibration: the REST answer's JSON is the one source ----

template <class Message>
void textIfSet(const Json& j, const char* key, Message* out, void (Message::*set)(const std::string&)) {
    if (j.contains(key) && j[key].is_string()) (out->*set)(j[key].get<std::string>());
}

void calibrationRoundToWire(const Json& j, v1::CalibrationRound* out) {
    out->set_id(j.value("id", ""));
    out->set_school_space_id(j.value("school_space_id", ""));
    out->set_name(j.value("name", ""));
    out->set_template_id(j.value("template_id", ""));
    out->set_template_version(j.value("template_version", 0));
    if (j["template_name"].is_string()) out->set_template_name(j["template_name"].get<std::string>());
    out->set_reveal_policy(j.value("reveal_policy", ""));
    out->set_show_case_text(j.value("show_case_text", false));
    out->set_status(j.value("status", ""));
    if (j["created_at"].is_string()) cbdeStamp(j["created_at"], out->mutable_created_at());
    if (j["due_at"].is_string()) cbdeStamp(j["due_at"], out->mutable_due_at());
    if (j["closed_at"].is_string()) cbdeStamp(j["closed_at"], out->mutable_closed_at());
}

void calibrationSummaryToWire(const Json& j, v1::CalibrationRoundSummary* out) {
    calibrationRoundToWire(j, out->mutable_round());
    if (j["my_submitted_at"].is_string()) cbdeStamp(j["my_submitted_at"], out->mutable_my_submitted_at());
    if (j.contains("school_name") && j["school_name"].is_string()) out->set_school_name(j["school_name"].get<std::string>());
    out->set_my_graded(j.value("my_graded", 0));
    out->set_cases(j.value("cases", 0));
    out->set_participants(j.value("participants", 0));
    out->set_submitted(j.value("submitted", 0));
    if (j.contains("flagged_items") && j["flagged_items"].is_number_integer())
        out->set_flagged_items(j["flagged_items"].get<std::int64_t>());
}

void calibrationDetailToWire(const Json& j, v1::GetCalibrationRoundResponse* out) {
    calibrationRoundToWire(j["round"], out->mutable_round());
    if (j["round"]["school_name"].is_string()) out->set_school_name(j["round"]["school_name"].get<std::string>());
    out->set_role(j.value("role", ""));
    out->set_is_participant(j.value("is_participant", false));
    if (j["my_submitted_at"].is_string()) cbdeStamp(j["my_submitted_at"], out->mutable_my_submitted_at());
    out->set_can_grade(j.value("can_grade", false));
    out->set_report_allowed(j["report_access"].value("allowed", false));
    if (j["report_access"]["reason"].is_string()) out->set_report_refusal(j["report_access"]["reason"].get<std::string>());
    out->set_schema_json(j["schema_json"].dump());
    for (const Json& c : j["cases"]) {
        v1::CalibrationCaseSlot* slot = out->add_cases();
        slot->set_slot_id(c.value("slot_id", ""));
        slot->set_label(c.value("label", ""));
        slot->set_position(c.value("position", 0));
        cbdeCategories(c, slot);
        textIfSet(c, "title", slot, &v1::CalibrationCaseSlot::set_title);
        textIfSet(c, "description", slot, &v1::CalibrationCaseSlot::set_description);
        if (c.contains("source")) {
            const Json& src = c["source"];
            v1::CalibrationCaseSource* source = slot->mutable_source();
            textIfSet(src, "case_id", source, &v1::CalibrationCaseSource::set_case_id);
            textIfSet(src, "course_name", source, &v1::CalibrationCaseSource::set_course_name);
            if (src["submitted_at"].is_string()) cbdeStamp(src["submitted_at"], source->mutable_submitted_at());
        }
    }
    for (const Json& g : j["my_grades"]) {
        v1::CalibrationGrade* grade = out->add_my_grades();
        grade->set_slot_id(g.value("slot_id", ""));
        grade->set_response_json(g["response_json"].dump());
        if (g["updated_at"].is_string()) cbdeStamp(g["updated_at"], grade->mutable_updated_at());
        grade->set_locked(g.value("locked", false));
    }
    out->set_participant_count(j["progress"].value("participants", 0));
    out->set_submitted_count(j["progress"].value("submitted", 0));
    if (j.contains("participants"))
        for (const Json& p : j["participants"]) {
            v1::CalibrationParticipant* person = out->add_participants();
            person->set_user_id(p.value("user_id", ""));
            person->set_name(p.value("name", ""));
            if (p["invited_at"].is_string()) cbdeStamp(p["invited_at"], person->mutable_invited_at());
            if (p["submitted_at"].is_string()) cbdeStamp(p["submitted_at"], person->mutable_submitted_at());
            person->set_graded(p.value("graded", 0));
        }
}

void calibrationCandidatesToWire(const Json& j, v1::GetCalibrationCandidatesResponse* out) {
    for (const Json& c : j["cases"]) {
        v1::CalibrationCandidateCase* item = out->add_cases();
        item->set_submission_id(c.value("submission_id", ""));
        item->set_title(c.value("title", ""));
        textIfSet(c, "course_name", item, &v1::CalibrationCandidateCase::set_course_name);
        item->set_status(c.value("status", ""));
        if (c["submitted_at"].is_string()) cbdeStamp(c["submitted_at"], item->mutable_submitted_at());
        cbdeCategories(c, item);
    }
    for (const Json& f : j["faculty"]) {
        v1::CalibrationFaculty* person = out->add_faculty();
        person->set_id(f.value("id", ""));
        person->set_name(f.value("name", ""));
    }
    for (const Json& r : j["rubrics"]) {
        v1::CalibrationRubric* rubric = out->add_rubrics();
        rubric->set_id(r.value("id", ""));
        rubric->set_name(r.value("name", ""));
        rubric->set_version(r.value("version", 0));
        rubric->set_is_default(r.value("is_default", false));
        textIfSet(r, "procedure_category_id", rubric, &v1::CalibrationRubric::set_procedure_category_id);
    }
}

void calibrationPhotosToWire(const Json& j, v1::GetCalibrationCasePhotosResponse* out) {
    for (const Json& p : j["photos"]) {
        v1::CalibrationPhoto* photo = out->add_photos();
        photo->set_index(p.value("index", 0));
        textIfSet(p, "url", photo, &v1::CalibrationPhoto::set_url);
        for (const auto& [size, url] : p["urls"].items())
            if (url.is_string()) (*photo->mutable_urls())[size] = url.get<std::string>();
        textIfSet(p, "caption", photo, &v1::CalibrationPhoto::set_caption);
        textIfSet(p, "tooth_number", photo, &v1::CalibrationPhoto::set_tooth_number);
        textIfSet(p, "procedure_stage", photo, &v1::CalibrationPhoto::set_procedure_stage);
        textIfSet(p, "cdt_code", photo, &v1::CalibrationPhoto::set_cdt_code);
    }
    out->set_withheld(j.value("withheld", false));
    out->set_withheld_count(j.value("withheld_count", 0));
    textIfSet(j, "reason", out, &v1::GetCalibrationCasePhotosResponse::set_withheld_reason);
}

// A JSON value as the wire's JSON text; null is the empty text.
std::string calibrationValueText(const Json& v) { return v.is_null() ? std::string() : v.dump(); }

void calibrationAnchorToWire(const Json& j, v1::CalibrationAnchor* out) {
    out->set_slot_id(j.value("slot_id", ""));
    out->set_item_key(j.value("item_key", ""));
    out->set_value_json(calibrationValueText(j.value("value", Json(nullptr))));
    out->set_rationale(j.value("rationale", ""));
    out->set_set_by_name(j.value("set_by_name", ""));
    if (j["set_at"].is_string()) cbdeStamp(j["set_at"], out->mutable_set_at());
    textIfSet(j, "item_label", out, &v1::CalibrationAnchor::set_item_label);
}

void calibrationExemplarToWire(const Json& j, v1::CalibrationExemplarRound* out) {
    out->set_round_id(j.value("round_id", ""));
    out->set_round_name(j.value("round_name", ""));
    if (j["closed_at"].is_string()) cbdeStamp(j["closed_at"], out->mutable_closed_at());
    textIfSet(j, "template_name", out, &v1::CalibrationExemplarRound::set_template_name);
    out->set_template_version(j.value("template_version", 0));
    for (const Json& c : j["cases"]) {
        v1::CalibrationExemplarCase* kase = out->add_cases();
        kase->set_slot_id(c.value("slot_id", ""));
        kase->set_label(c.value("label", ""));
        cbdeCategories(c, kase);
        textIfSet(c, "title", kase, &v1::CalibrationExemplarCase::set_title);
        textIfSet(c, "description", kase, &v1::CalibrationExemplarCase::set_description);
        for (const Json& a : c["anchors"]) calibrationAnchorToWire(a, kase->add_anchors());
    }
}

// A test's fault as the status it asks for; with a reason, that reason in an
// error-info detail of the backend's domain.
grpc::Status calibrationFaultStatus(int code, const std::string& reason) {
    const auto status = static_cast<grpc::StatusCode>(code);
    if (reason.empty()) return grpc::Status(status, "injected_fault");
    google::rpc::Status details;
    details.set_code(code);
    details.set_message("injected_fault");
    google::rpc::ErrorInfo info;
    info.set_reason(reason);
    info.set_domain(QUORVANE_GRPC_ERROR_DOMAIN);
    details.add_details()->PackFrom(info);
    return grpc::Status(status, "injected_fault", details.SerializeAsString());
}

class CbdeService final : public v1::CbdeService::Service {
public:
    CbdeService(const GrpcServices& services, Store& store, Clock clock)
        : services_(services),
          cbde_(store.part<CbdeStore>()),
          spaces_(store.part<SpaceStore>()),
          posts_(store.part<PostStore>()),
          clock_(clock),
          calibration_(store, clock) {}

    grpc::Status GetGradingQueue(grpc::ServerContext* context, const v1::GetGradingQueueRequest* request,
                                 v1::GetGradingQueueResponse* response) override {
        return services_.run(context, kGetGradingQueue, {}, [&](const GrpcCall& call) {
            const CbdeView view{cbde_, spaces_, posts_, clock_()};
            const std::size_t limit = request->page_size() > 0 ? static_cast<std::size_t>(request->page_size()) : 50;
            const auto status = request->has_status() ? std::optional(request->status()) : std::nullopt;
            const CbdeQueue q = gradingQueueOf(view, call.memberId, status, limit);
            response->set_can_grade(q.canGrade);
            response->set_pending_count(q.pendingCount);
            if (request->summary_only()) return grpc::Status::OK;
            for (const auto* s : q.items) {
                const Json j = cbdeSubmissionJson(view, *s, true);
                v1::GradingQueueItem* item = response->add_items();
                cbdeToWire(j, item->mutable_submission());
                cbdeCategories(j, item);
                if (j["context_name"].is_string()) item->set_context_name(j["context_name"].get<std::string>());
                if (j["grading_organization_id"].is_string())
                    item->set_grading_organization_id(j["grading_organization_id"].get<std::string>());
                if (j["assignment_name"].is_string()) item->set_assignment_name(j["assignment_name"].get<std::string>());
                if (j["assignment_due_at"].is_string()) cbdeStamp(j["assignment_due_at"], item->mutable_assignment_due_at());
                if (j["assignment_default_category_id"].is_string())
                    item->set_assignment_default_category_id(j["assignment_default_category_id"].get<std::string>());
            }
            return grpc::Status::OK;
        });
    }

    grpc::Status ListCaseSubmissions(grpc::ServerContext* context, const v1::ListCaseSubmissionsRequest* request,
                                     v1::ListCaseSubmissionsResponse* response) override {
        return services_.run(context, kListCaseSubmissions, {}, [&](const GrpcCall& call) {
            const CbdeView view{cbde_, spaces_, posts_, clock_()};
            auto list = caseSubmissionsFor(view, call.memberId, request->case_id());
            if (!list) {
                response->set_error("not_found");
                return grpc::Status::OK;
            }
            for (const auto* s : *list) cbdeToWire(cbdeSubmissionJson(view, *s, false), response->add_submissions());
            return grpc::Status::OK;
        });
    }

    grpc::Status ListSpaceSubmissions(grpc::ServerContext* context, const v1::ListSpaceSubmissionsRequest* request,
                                      v1::ListSpaceSubmissionsResponse* response) override {
        return services_.run(context, kListSpaceSubmissions, {}, [&](const GrpcCall& call) {
            const CbdeView view{cbde_, spaces_, posts_, clock_()};
            if (spaces_.find(request->space_id()) == nullptr) {
                response->set_error("not_found");
                return grpc::Status::OK;
            }
            const auto status = request->has_status() ? std::optional(request->status()) : std::nullopt;
            const std::size_t limit = request->page_size() > 0 ? static_cast<std::size_t>(request->page_size()) : 50;
            auto list = spaceSubmissionsFor(view, call.memberId, request->space_id(), request->cross_course(), status, limit);
            if (!list) {
                response->set_error("permission_denied");
                return grpc::Status::OK;
            }
            for (const auto* s : *list) {
                const Json j = cbdeSubmissionJson(view, *s, false);
                v1::SpaceSubmissionItem* item = response->add_items();
                cbdeToWire(j, item->mutable_submission());
                cbdeCategories(j, item);
                if (j["grading_organization_id"].is_string())
                    item->set_grading_organization_id(j["grading_organization_id"].get<std::string>());
            }
            return grpc::Status::OK;
        });
    }

    grpc::Status GetCalibrationAccess(grpc::ServerContext* context, const v1::GetCalibrationAccessRequest* request,
                                      v1::GetCalibrationAccessResponse* response) override {
        return calibrationRun(context, calibration_methods::kGetAccess, response, [&](const std::string& member) {
            CalibrationAnswer a = calibration_.access(member, request->school_space_id());
            if (!a.refusal) {
                response->set_available(a.data.value("available", false));
                response->set_is_admin(a.data.value("is_admin", false));
                response->set_is_staff(a.data.value("is_staff", false));
            }
            return a;
        });
    }

    grpc::Status ListMyCalibrationRounds(grpc::ServerContext* context, const v1::ListMyCalibrationRoundsRequest*,
                                         v1::ListMyCalibrationRoundsResponse* response) override {
        return calibrationRun(context, calibration_methods::kListMine, response, [&](const std::string& member) {
            CalibrationAnswer a = calibration_.myRounds(member);
            response->set_available(true);
            for (const Json& r : a.data) calibrationSummaryToWire(r, response->add_rounds());
            return a;
        });
    }

    grpc::Status ListSchoolCalibrationRounds(grpc::ServerContext* context,
                                             const v1::ListSchoolCalibrationRoundsRequest* request,
                                             v1::ListSchoolCalibrationRoundsResponse* response) override {
        return calibrationRun(context, calibration_methods::kListSchool, response, [&](const std::string& member) {
            CalibrationAnswer a = calibration_.schoolRounds(member, request->school_space_id());
            if (!a.refusal) {
                for (const Json& r : a.data["rounds"]) calibrationSummaryToWire(r, response->add_rounds());
                response->set_trend_json(a.data["trend"].dump());
            }
            return a;
        });
    }

    grpc::Status GetCalibrationCandidates(grpc::ServerContext* context, const v1::GetCalibrationCandidatesRequest* request,
                                          v1::GetCalibrationCandidatesResponse* response) override {
        return calibrationRun(context, calibration_methods::kCandidates, response, [&](const std::string& member) {
            CalibrationAnswer a = calibration_.candidates(member, request->school_space_id());
            if (!a.refusal) calibrationCandidatesToWire(a.data, response);
            return a;
        });
    }

    grpc::Status CreateCalibrationRound(grpc::ServerContext* context, const v1::CreateCalibrationRoundRequest* request,
                                        v1::CreateCalibrationRoundResponse* response) override {
        return calibrationRun(context, calibration_methods::kCreate, response, [&](const std::string& member) {
            NewCalibrationRoundInput in;
            in.name = request->name();
            in.templateId = request->template_id();
            in.submissionIds.assign(request->submission_ids().begin(), request->submission_ids().end());
            in.participantIds.assign(request->participant_ids().begin(), request->participant_ids().end());
            if (request->has_due_at()) in.dueAt = request->due_at().seconds();
            in.revealPolicy = request->reveal_policy().empty() ? "after_submit" : request->reveal_policy();
            in.showCaseText = request->show_case_text();
            CalibrationAnswer a = calibration_.create(member, request->school_space_id(), in);
            if (!a.refusal) calibrationRoundToWire(a.data, response->mutable_round());
            return a;
        });
    }

    grpc::Status GetCalibrationRound(grpc::ServerContext* context, const v1::GetCalibrationRoundRequest* request,
                                     v1::GetCalibrationRoundResponse* response) override {
        return calibrationRun(context, calibration_methods::kGetRound, response, [&](const std::string& member) {
            CalibrationAnswer a = calibration_.round(member, request->round_id());
            if (!a.refusal) calibrationDetailToWire(a.data, response);
            return a;
        });
    }

    grpc::Status SaveCalibrationGrade(grpc::ServerContext* context, const v1::SaveCalibrationGradeRequest* request,
                                      v1::SaveCalibrationGradeResponse* response) override {
        return calibrationRun(context, calibration_methods::kSaveGrade, response, [&](const std::string& member) {
            Json answers = request->response_json().empty() ? Json::object()
                                                            : Json::parse(request->response_json(), nullptr, false);
            if (!answers.is_object())
                return CalibrationAnswer::refused({400, "invalid_argument", std::nullopt, "A grade is an object of answers."});
            CalibrationAnswer a = calibration_.saveGrade(member, request->round_id(), request->slot_id(), answers);
            if (!a.refusal) {
                response->set_slot_id(request->slot_id());
                response->set_saved(true);
            }
            return a;
        });
    }

    grpc::Status SubmitCalibrationRound(grpc::ServerContext* context, const v1::SubmitCalibrationRoundRequest* request,
                                        v1::SubmitCalibrationRoundResponse* response) override {
        return calibrationRun(context, calibration_methods::kSubmit, response, [&](const std::string& member) {
            CalibrationAnswer a = calibration_.submit(member, request->round_id());
            if (!a.refusal) cbdeStamp(a.data["submitted_at"], response->mutable_submitted_at());
            return a;
        });
    }

    grpc::Status CloseCalibrationRound(grpc::ServerContext* context, const v1::CloseCalibrationRoundRequest* request,
                                       v1::CloseCalibrationRoundResponse* response) override {
        return calibrationRun(context, calibration_methods::kClose, response, [&](const std::string& member) {
            CalibrationAnswer a = calibration_.close(member, request->round_id());
            if (!a.refusal) {
                calibrationRoundToWire(a.data["round"], response->mutable_round());
                response->set_summary_json(a.data["summary"].dump());
            }
            return a;
        });
    }

    grpc::Status GetCalibrationCasePhotos(grpc::ServerContext* context, const v1::GetCalibrationCasePhotosRequest* request,
                                          v1::GetCalibrationCasePhotosResponse* response) override {
        return calibrationRun(context, calibration_methods::kPhotos, response, [&](const std::string& member) {
            CalibrationAnswer a = calibration_.photos(member, request->round_id(), request->slot_id());
            if (!a.refusal) calibrationPhotosToWire(a.data, response);
            return a;
        });
    }

    grpc::Status ExportCalibrationRound(grpc::ServerContext* context, const v1::ExportCalibrationRoundRequest* request,
                                        v1::ExportCalibrationRoundResponse* response) override {
        return calibrationRun(context, calibration_methods::kExport, response, [&](const std::string& member) {
            const std::string& format = request->format();
            if (format != "csv" && format != "pdf")
                return CalibrationAnswer::refused({400, "invalid_argument", std::nullopt, "\"format\" is pdf or csv."});
            std::optional<CalibrationRefusal> refusal;
            auto file = exportCalibrationEvidence(calibration_, member, request->round_id(), format, refusal);
            if (!file) return CalibrationAnswer::refused(*refusal);
            response->set_file(std::move(file->bytes));
            response->set_content_type(file->contentType);
            response->set_file_name(file->fileName);
            return CalibrationAnswer{Json::object(), std::nullopt};
        });
    }

    grpc::Status GetCalibrationReport(grpc::ServerContext* context, const v1::GetCalibrationReportRequest* request,
                                      v1::GetCalibrationReportResponse* response) override {
        return calibrationRun(context, calibration_methods::kReport, response, [&](const std::string& member) {
            CalibrationAnswer a = calibration_.report(member, request->round_id());
            if (!a.refusal) {
                CalibrationAnswer detail = calibration_.round(member, request->round_id());
                if (!detail.refusal) calibrationRoundToWire(detail.data["round"], response->mutable_round());
                Json report = a.data;
                response->set_trend_json(report["trend"].dump());
                report.erase("trend");
                response->set_report_json(report.dump());
            }
            return a;
        });
    }

    grpc::Status ListCalibrationRoundAnchors(grpc::ServerContext* context,
                                             const v1::ListCalibrationRoundAnchorsRequest* request,
                                             v1::ListCalibrationRoundAnchorsResponse* response) override {
        return calibrationRun(context, calibration_methods::kAnchors, response, [&](const std::string& member) {
            CalibrationAnswer a = calibration_.anchors(member, request->round_id());
            if (!a.refusal)
                for (const Json& anchor : a.data) calibrationAnchorToWire(anchor, response->add_anchors());
            return a;
        });
    }

    grpc::Status SetCalibrationRoundAnchor(grpc::ServerContext* context,
                                           const v1::SetCalibrationRoundAnchorRequest* request,
                                           v1::SetCalibrationRoundAnchorResponse* response) override {
        return calibrationRun(context, calibration_methods::kSetAnchor, response, [&](const std::string& member) {
            const Json value = Json::parse(request->value_json(), nullptr, false);
            if (value.is_discarded())
                return CalibrationAnswer::refused(
                    {400, "invalid_argument", std::nullopt, "\"value_json\" must be JSON text."});
            CalibrationAnswer a = calibration_.setAnchor(member, request->round_id(), request->slot_id(),
                                                         request->item_key(), value, request->rationale());
            if (!a.refusal)
                for (const Json& anchor : a.data) calibrationAnchorToWire(anchor, response->add_anchors());
            return a;
        });
    }

    grpc::Status ListCalibrationExemplars(grpc::ServerContext* context, const v1::ListCalibrationExemplarsRequest* request,
                                          v1::ListCalibrationExemplarsResponse* response) override {
        return calibrationRun(context, calibration_methods::kExemplars, response, [&](const std::string& member) {
            CalibrationAnswer a = calibration_.exemplars(member, request->school_space_id());
            if (!a.refusal)
                for (const Json& r : a.data) calibrationExemplarToWire(r, response->add_rounds());
            return a;
        });
    }

private:
    // A test's fault answers the next calibration call once its policy let
    // it in; a refusal is the reply's in-band error, and nothing else of the
    // reply is filled.
    template <class Response, class Work>
    grpc::Status calibrationRun(grpc::ServerContext* context, const char* method, Response* response, Work work) {
        return services_.run(context, method, {}, [&](const GrpcCall& call) {
            CalibrationStore& faults = calibration_.store();
            if (const int fault = faults.grpcFault.get(); fault != 0) {
                const std::string reason = faults.grpcFaultReason.get();
                faults.grpcFault.set(0);
                faults.grpcFaultReason.set("");
                return calibrationFaultStatus(fault, reason);
            }
            CalibrationAnswer answer = work(call.memberId);
            if (answer.refusal) {
                response->Clear();
                response->set_error(answer.refusal->wireError());
            }
            return grpc::Status::OK;
        });
    }

    const GrpcServices& services_;
    CbdeStore& cbde_;
    SpaceStore& spaces_;
    PostStore& posts_;
    Clock clock_;
    CalibrationBook calibration_;
};

}  // namespace

const GrpcServiceRegistration kCbdeServiceRegistration(
    cbde_methods::kCbdeService, [](const GrpcServices& services, Store& store, const Clock& clock) {
        return std::make_shared<CbdeService>(services, store, clock);
    });

}  // namespace quorvane::devserver
