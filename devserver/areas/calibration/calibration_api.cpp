#include "devserver/areas/calibration/calibration_api.h"

#include "devserver/areas/calibration/calibration_export.h"
#include "devserver/server/access.h"
#include "devserver/server/grpc_services.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

std::optional<std::int64_t> wireTime(const std::string& t) {
    std::tm tm{};
    const char* end = strptime(t.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
    if (end == nullptr) return std::nullopt;
    // Fractions of a second and a trailing Z (or +00:00) only.
    std::string rest(end);
    if (!rest.empty() && rest[0] == '.') {
        const auto digits = rest.find_first_not_of("0123456789", 1);
        rest = digits == std::string::npos ? "" : rest.substr(digits);
    }
    if (rest != "Z" && rest != "+00:00") return std::nullopt;
    return static_cast<std::int64_t>(timegm(&tm));
}

}  // namespace

ApiReply calibrationReply(CalibrationAnswer answer) {
    if (answer.refusal) return jsonReply(answer.refusal->restBody(), answer.refusal->status);
    return jsonReply(Json{{"data", std::move(answer.data)}}, answer.status);
}

CalibrationApi::CalibrationApi(AreaContext& context) : book_(context.store, context.clock) {}

void CalibrationApi::seed(const SeedOptions&) { book_.seed(); }

void CalibrationApi::addRoleResolvers(AccessGate& gate) {
    // A round is not found by a member who neither made it nor grades it.
    gate.addRoleResolver("calibration round", [this](std::string_view id, std::string_view member) {
        auto roles = book_.rolesIn(std::string(id), std::string(member));
        if (!roles || roles->empty()) return std::optional<std::vector<std::string>>();
        return roles;
    });
    gate.addRoleResolver("calibration school", [this](std::string_view id, std::string_view member) {
        return book_.schoolRolesOf(std::string(id), std::string(member));
    });
}

void CalibrationApi::addRoutes(Router& router) {
    const Access schoolAdmin = Access::roleIn("calibration school", "schoolId", {"school administrator"});
    const Access inRound = Access::roleIn("calibration round", "roundId", {"admin", "participant"});
    const Access grader = Access::roleIn("calibration round", "roundId", {"participant"});
    router.add("GET", "/spaces/:schoolId/calibration/access", Access::member(), [this](ApiRequest& r) {
        return calibrationReply(book_.access(r.memberId, r.param("schoolId")));
    });
    router.add("GET", "/calibration_rounds", Access::member(),
               [this](ApiRequest& r) { return calibrationReply(book_.myRounds(r.memberId)); });
    router.add("GET", "/spaces/:schoolId/calibration/rounds", schoolAdmin, [this](ApiRequest& r) {
        return calibrationReply(book_.schoolRounds(r.memberId, r.param("schoolId")));
    });
    router.add("GET", "/spaces/:schoolId/calibration/candidates", schoolAdmin, [this](ApiRequest& r) {
        return calibrationReply(book_.candidates(r.memberId, r.param("schoolId")));
    });
    router.add("POST", "/spaces/:schoolId/calibration/rounds", schoolAdmin, [this](ApiRequest& r) { return create(r); });
    router.add("GET", "/calibration_rounds/:roundId", inRound, [this](ApiRequest& r) {
        return calibrationReply(book_.round(r.memberId, r.param("roundId")));
    });
    router.add("PUT", "/calibration_rounds/:roundId/grades/:slotId", grader, [this](ApiRequest& r) { return saveGrade(r); });
    router.add("POST", "/calibration_rounds/:roundId/submit", grader, [this](ApiRequest& r) {
        return calibrationReply(book_.submit(r.memberId, r.param("roundId")));
    });
    router.add("POST", "/calibration_rounds/:roundId/close", Access::roleIn("calibration round", "roundId", {"admin"}),
               [this](ApiRequest& r) { return calibrationReply(book_.close(r.memberId, r.param("roundId"))); });
    router.add("GET", "/calibration_rounds/:roundId/cases/:slotId/photos", inRound, [this](ApiRequest& r) {
        return calibrationReply(book_.photos(r.memberId, r.param("roundId"), r.param("slotId")));
    });
    router.add("GET", "/calibration_rounds/:roundId/export", Access::roleIn("calibration round", "roundId", {"admin"}),
               [this](ApiRequest& r) { return exportEvidence(r); });
    router.add("GET", "/calibration_rounds/:roundId/report", inRound, [this](ApiRequest& r) {
        return calibrationReply(book_.report(r.memberId, r.param("roundId")));
    });
    router.add("GET", "/calibration_rounds/:roundId/anchors", inRound, [this](ApiRequest& r) {
        return calibrationReply(book_.anchors(r.memberId, r.param("roundId")));
    });
    router.add("PUT", "/calibration_rounds/:roundId/anchors", Access::roleIn("calibration round", "roundId", {"admin"}),
               [this](ApiRequest& r) { return setAnchor(r); });
    router.add("GET", "/spaces/:schoolId/calibration/anchors",
               Access::roleIn("calibration school", "schoolId", {"school administrator", "faculty"}),
               [this](ApiRequest& r) { return calibrationReply(book_.exemplars(r.memberId, r.param("schoolId"))); });
}

ApiReply CalibrationApi::setAnchor(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string slot = fields.requiredText("slot_id", FieldKind::id);
    const std::string item = fields.requiredText("item_key", FieldKind::id);
    // Four thousand characters of up to four bytes each; the book counts
    // the characters.
    const std::string rationale = fields.requiredText("rationale", 16000);
    if (!fields.ok()) return fields.refusal();
    const Json value = body->value("value", Json(nullptr));
    return calibrationReply(book_.setAnchor(request.memberId, request.param("roundId"), slot, item, value, rationale));
}

ApiReply CalibrationApi::exportEvidence(const ApiRequest& request) {
    const std::string format = request.queryValue("format").value_or("");
    if (format != "csv" && format != "pdf") return invalidField("format", "\"format\" is pdf or csv.");
    std::optional<CalibrationRefusal> refusal;
    auto file = exportCalibrationEvidence(book_, request.memberId, request.param("roundId"), format, refusal);
    if (!file) return jsonReply(refusal->restBody(), refusal->status);
    ApiReply reply = jsonReply(Json(std::move(file->bytes)));
    reply.headers.push_back({"Content-Type", file->contentType});
    reply.headers.push_back({"x-export-filename", file->fileName});
    return reply;
}

void CalibrationApi::addGrpc(GrpcServices& services) {
    // The rules of each call are the book's, as over REST; the member comes
    // from the token.
    services.addService("vorn.v1.CbdeService", {
                                                   {"GetCalibrationAccess", Access::member()},
                                                   {"ListMyCalibrationRounds", Access::member()},
                                                   {"ListSchoolCalibrationRounds", Access::member()},
                                                   {"GetCalibrationCandidates", Access::member()},
                                                   {"CreateCalibrationRound", Access::member(), true},
                                                   {"GetCalibrationRound", Access::member()},
                                                   {"SaveCalibrationGrade", Access::member(), true},
                                                   {"SubmitCalibrationRound", Access::member(), true},
                                                   {"CloseCalibrationRound", Access::member(), true},
                                                   {"GetCalibrationCasePhotos", Access::member()},
                                                   {"ExportCalibrationRound", Access::member()},
                                                   {"GetCalibrationReport", Access::member()},
                                                   {"ListCalibrationRoundAnchors", Access::member()},
                                                   {"SetCalibrationRoundAnchor", Access::member(), true},
                                                   {"ListCalibrationExemplars", Access::member()},
                                               });
}

ApiReply CalibrationApi::create(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    NewCalibrationRoundInput in;
    in.name = fields.requiredText("name", FieldKind::title);
    in.templateId = fields.requiredText("template_id", FieldKind::id);
    auto cases = fields.texts("submission_ids", 100, FieldKind::id);
    auto graders = fields.texts("participant_ids", 100, FieldKind::id);
    auto due = fields.text("due_at", FieldKind::id);
    auto policy = fields.text("reveal_policy", FieldKind::id);
    auto showText = fields.flag("show_case_text");
    if (!fields.ok()) return fields.refusal();
    if (!cases) return invalidField("submission_ids", "submission_ids must be a list of submission ids.");
    if (!graders) return invalidField("participant_ids", "participant_ids must be a list of member ids.");
    in.submissionIds = *cases;
    in.participantIds = *graders;
    if (due) {
        in.dueAt = wireTime(*due);
        if (!in.dueAt) return invalidField("due_at", "due_at must be a UTC time such as 2026-05-01T09:30:00.000Z.");
    }
    in.revealPolicy = policy.value_or("after_submit");
    in.showCaseText = showText.value_or(false);
    return calibrationReply(book_.create(request.memberId, request.param("schoolId"), in));
}

ApiReply CalibrationApi::saveGrade(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    auto response = fields.object("response_json");
    if (!fields.ok()) return fields.refusal();
    if (!response) return invalidField("response_json", "response_json must be an object of answers.");
    return calibrationReply(book_.saveGrade(request.memberId, request.param("roundId"), request.param("slotId"),
                                            response->value()));
}

CalibrationFaultsArea::CalibrationFaultsArea(AreaContext& context) : store_(context.store.part<CalibrationStore>()) {}

void CalibrationFaultsArea::addRoutes(Router& router) {
    router.add("POST", "/test/calibration", Access::open(), [this](ApiRequest& request) {
        ApiReply error;
        auto body = readJsonObject(request, error);
        if (!body) return error;
        BodyFields fields(*body);
        const auto status = fields.whole("grpcStatus", 0, 16);
        const auto reason = fields.text("reason", FieldKind::id);
        if (!fields.ok()) return fields.refusal();
        const int code = static_cast<int>(status.value_or(0));
        if (code != 0 && code != 4 && code != 12 && code != 13 && code != 14 && !(code == 9 && reason))
            return invalidField("grpcStatus", "\"grpcStatus\" is 4, 12, 13 or 14 (9 with a reason), or 0 for none.");
        store_.grpcFault.set(code);
        store_.grpcFaultReason.set(reason.value_or(""));
        return jsonReply(Json{{"grpcStatus", code}, {"reason", reason.value_or("")}});
    });
}

}  // namespace quorvane::devserver
