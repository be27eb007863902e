#include "app/repositories/calibration/calibration_api.h"

#include <exception>
#include <utility>

#include "app/api/cbde_api.h"
#include "app/api/cbde_rest.h"
#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/repositories/calibration/calibration_grpc.h"
#include "app/services/grpc/contract/cbde_service_client.h"
#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/services/grpc/contract/wire_time.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "platform/async/errors.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"
#include "vorn/v1/cbde_service.pb.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;
using Json = nlohmann::ordered_json;
namespace v1 = ::vorn::v1;

namespace {

// What a REST answer without its "data" object fails with.
constexpr const char* kUnexpectedAnswer = "Unexpected response";

std::vector<Json> dataList(const platform::Response& r) {
    std::vector<Json> out;
    const Json* body = r.data.json();
    if (body == nullptr || !body->is_object()) return out;
    auto data = body->find("data");
    if (data == body->end() || !data->is_array()) return out;
    for (const Json& e : *data)
        if (e.is_object()) out.push_back(e);
    return out;
}

template <class T>
std::vector<T> objectsOf(const Json& data, const char* key) {
    std::vector<T> out;
    auto list = data.find(key);
    if (list == data.end() || !list->is_array()) return out;
    for (const Json& e : *list)
        if (e.is_object()) out.push_back(T::fromJson(e));
    return out;
}

template <class T>
Future<T> objectOf(Future<platform::Response> pending) {
    auto response = co_await std::move(pending);
    co_return T::fromJson(cbdeDataObject(response, kUnexpectedAnswer));
}

template <class T>
Future<std::vector<T>> listOf(Future<platform::Response> pending) {
    auto response = co_await std::move(pending);
    std::vector<T> out;
    for (const Json& e : dataList(response)) out.push_back(T::fromJson(e));
    co_return out;
}

CalibrationSchoolRounds schoolRoundsOf(const Json& data) {
    return {objectsOf<CalibrationRoundSummary>(data, "rounds"), objectsOf<CalibrationTrendPoint>(data, "trend")};
}

Future<CalibrationSchoolRounds> schoolRoundsFrom(Future<platform::Response> pending) {
    auto response = co_await std::move(pending);
    co_return schoolRoundsOf(cbdeDataObject(response, kUnexpectedAnswer));
}

Future<void> unread(Future<platform::Response> pending) {
    auto response = co_await std::move(pending);
    (void)response;
}

// A gRPC status the dispatcher let through becomes the calibration failure.
template <class T>
Future<T> grpcMapped(Future<T> pending) {
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await std::move(pending);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) rethrowCalibrationGrpc(failure);
    } else {
        std::optional<T> value;
        try {
            value.emplace(co_await std::move(pending));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) rethrowCalibrationGrpc(failure);
        co_return std::move(*value);
    }
}

template <class T>
Future<T> failedWith(std::exception_ptr failure) {
    return Future<T>::failed(std::move(failure));
}

std::string pathId(const std::string& id) { return Endpoints::seg(id); }

bool isSoftenedAccessFailure(const std::exception_ptr& failure) {
    const auto* e = platform::errorAs<CbdeApiException>(failure);
    return e != nullptr && (e->status == 404 || e->status == 503);
}

Future<CalibrationAccess> softened(Future<CalibrationAccess> pending) {
    std::exception_ptr failure;
    std::optional<CalibrationAccess> value;
    try {
        value.emplace(co_await std::move(pending));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (isSoftenedAccessFailure(failure)) co_return CalibrationAccess::unavailable();
        std::rethrow_exception(failure);
    }
    co_return *value;
}

Future<CalibrationExport> exportFrom(Future<platform::Response> pending, std::string format) {
    auto response = co_await std::move(pending);
    CalibrationExport out;
    if (const auto* bytes = response.data.bytes()) {
        out.bytes = *bytes;
    } else if (const std::string* text = response.data.text()) {
        out.bytes.assign(text->begin(), text->end());
    }
    out.fileName = safeExportFileName(response.headers.value("x-export-filename").value_or(""), format);
    co_return out;
}

template <class Reply>
Future<Reply> checked(Future<Reply> pending) {
    Reply reply = co_await std::move(pending);
    throwForCalibrationError(reply.error());
    co_return reply;
}

Future<CalibrationAccess> accessFromGrpc(Future<v1::GetCalibrationAccessResponse> pending) {
    auto checkedReply = checked(std::move(pending));
    v1::GetCalibrationAccessResponse reply = co_await std::move(checkedReply);
    co_return CalibrationAccess::fromJson(
        Json{{"available", reply.available()}, {"is_admin", reply.is_admin()}, {"is_staff", reply.is_staff()}});
}

template <class Reply>
Future<void> errorOnly(Future<Reply> pending) {
    auto checkedReply = checked(std::move(pending));
    Reply reply = co_await std::move(checkedReply);
    (void)reply;
}

Future<std::string> createdIdFromGrpc(Future<v1::CreateCalibrationRoundResponse> pending) {
    auto checkedReply = checked(std::move(pending));
    v1::CreateCalibrationRoundResponse reply = co_await std::move(checkedReply);
    co_return reply.round().id();
}

Future<std::string> createdIdFromRest(Future<platform::Response> pending) {
    auto response = co_await std::move(pending);
    const Json data = cbdeDataObject(response, kUnexpectedAnswer);
    auto id = data.find("id");
    if (id == data.end() || id->is_null()) co_return std::string();
    co_return id->is_string() ? id->get<std::string>() : id->dump();
}

Future<CalibrationExport> exportFromGrpc(Future<CalibrationGrpcExport> pending, std::string format) {
    CalibrationGrpcExport reply = co_await std::move(pending);
    throwForCalibrationError(reply.error);
    CalibrationExport out;
    out.fileName = safeExportFileName(reply.fileName, format);
    out.bytes = std::move(reply.file);
    co_return out;
}

// The reply's error first; only a reply without one is converted.
template <class Reply, class Convert, class T = std::invoke_result_t<Convert&, const Reply&>>
Future<T> converted(Future<Reply> pending, Convert convert) {
    auto checkedReply = checked(std::move(pending));
    Reply reply = co_await std::move(checkedReply);
    co_return convert(reply);
}

template <class G, class R, class T = rest_fallback_detail::CallValue<G>>
Future<T> readVia(const RestFallback& fallback, G grpc, std::string operation, R rest,
                  bool (*same)(const T&, const T&)) {
    ReadOptions<T> options;
    options.equals = same;
    return grpcMapped(fallback.read(GrpcArea::cbde, std::move(grpc), std::move(operation), std::move(rest), options));
}

template <class T>
Future<T> noChannel() {
    return Future<T>::failed(std::make_exception_ptr(noGrpcChannelError()));
}

}  // namespace

std::string calibrationTimeText(const platform::DateTime& time) {
    return platform::DateTime::fromMicrosecondsSinceEpoch(time.microsecondsSinceEpoch(), true).toIso8601();
}

#define QUORVANE_CALIBRATION_RPC(name, Request, Response)                                         \
    Future<v1::Response> ChannelCalibrationGrpc::name(const v1::Request& request) const {          \
        std::shared_ptr<CbdeServiceClient> client = client_ ? client_() : nullptr;                 \
        if (!client) return noChannel<v1::Response>();                                             \
        return client->name(request);                                                              \
    }
#include "app/repositories/calibration/calibration_rpcs.inc"
#undef QUORVANE_CALIBRATION_RPC

namespace {

Future<CalibrationGrpcExport> exportReplyOf(Future<GrpcReply> pending) {
    GrpcReply answer = co_await std::move(pending);
    v1::ExportCalibrationRoundResponse reply;
    CalibrationGrpcExport out;
    if (!answer.readInto(reply, v1::ExportCalibrationRoundResponse::kFileFieldNumber, out.file))
        throw GrpcClient::undecodableResponse();
    out.error = reply.error();
    out.fileName = reply.file_name();
    co_return out;
}

}  // namespace

Future<CalibrationGrpcExport> ChannelCalibrationGrpc::exportCalibrationRound(
    const v1::ExportCalibrationRoundRequest& request) const {
    std::shared_ptr<CbdeServiceClient> client = client_ ? client_() : nullptr;
    if (!client) return noChannel<CalibrationGrpcExport>();
    auto pending = client->callUnary(CbdeServiceClient::kExportCalibrationRound, request.SerializeAsString());
    return exportReplyOf(std::move(pending));
}

bool sameCalibrationAccess(const CalibrationAccess& a, const CalibrationAccess& b) {
    return a.available == b.available && a.isAdmin == b.isAdmin && a.isStaff == b.isStaff;
}

bool sameCalibrationRounds(const std::vector<CalibrationRoundSummary>& a, const std::vector<CalibrationRoundSummary>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.id == y.id; });
}

bool sameCalibrationSchoolRounds(const CalibrationSchoolRounds& a, const CalibrationSchoolRounds& b) {
    return a.trend.size() == b.trend.size() && sameCalibrationRounds(a.rounds, b.rounds);
}

bool sameCalibrationCandidates(const CalibrationCandidates& a, const CalibrationCandidates& b) {
    return std::equal(a.cases.begin(), a.cases.end(), b.cases.begin(), b.cases.end(),
                      [](const auto& x, const auto& y) { return x.submissionId == y.submissionId; }) &&
           std::equal(a.faculty.begin(), a.faculty.end(), b.faculty.begin(), b.faculty.end(),
                      [](const auto& x, const auto& y) { return x.id == y.id; }) &&
           std::equal(a.rubrics.begin(), a.rubrics.end(), b.rubrics.begin(), b.rubrics.end(),
                      [](const auto& x, const auto& y) { return x.id == y.id; });
}

bool sameCalibrationRound(const CalibrationRoundDetail& a, const CalibrationRoundDetail& b) {
    return a.role == b.role && a.canGrade == b.canGrade && a.myGrades.size() == b.myGrades.size() &&
           std::equal(a.cases.begin(), a.cases.end(), b.cases.begin(), b.cases.end(),
                      [](const auto& x, const auto& y) { return x.slotId == y.slotId; });
}

bool sameCalibrationReport(const CalibrationReport& a, const CalibrationReport& b) {
    return a.isAdminView == b.isAdminView && a.graderCount == b.graderCount && a.items.size() == b.items.size() &&
           a.trend.size() == b.trend.size();
}

bool sameCalibrationAnchors(const std::vector<CalibrationAnchor>& a, const std::vector<CalibrationAnchor>& b) {
    const auto text = [](const CalibrationAnchor& x) { return x.slotId + "/" + x.itemKey + "/" + x.value.dump(); };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](const auto& x, const auto& y) { return text(x) == text(y); });
}

bool sameCalibrationExemplars(const std::vector<CalibrationExemplarRound>& a,
                              const std::vector<CalibrationExemplarRound>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.roundId == y.roundId && x.cases.size() == y.cases.size();
    });
}

CalibrationApi::CalibrationApi(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> fallback,
                               std::shared_ptr<const CalibrationGrpc> grpc)
    : api_(std::move(api)), fallback_(std::move(fallback)), grpc_(std::move(grpc)) {}

Future<CalibrationAccess> CalibrationApi::access(std::string schoolId) const {
    auto api = api_;
    auto rest = [api, schoolId]() -> Future<CalibrationAccess> {
        auto pending = cbdeRequest(api, "GET", "/spaces/" + pathId(schoolId) + "/calibration/access", {}, {});
        return softened(objectOf<CalibrationAccess>(std::move(pending)));
    };
    if (!fallback_) return softened(rest());
    auto grpc = grpc_;
    auto viaGrpc = [grpc, schoolId]() {
        v1::GetCalibrationAccessRequest request;
        request.set_school_space_id(schoolId);
        return calibrationReplayable(accessFromGrpc(grpc->getCalibrationAccess(request)));
    };
    ReadOptions<CalibrationAccess> options;
    options.equals = sameCalibrationAccess;
    return softened(grpcMapped(fallback_->read(GrpcArea::cbde, viaGrpc, "calibration_access", rest, options)));
}

Future<std::vector<CalibrationRoundSummary>> CalibrationApi::myRounds() const {
    auto api = api_;
    auto rest = [api]() {
        return listOf<CalibrationRoundSummary>(cbdeRequest(api, "GET", "/calibration_rounds", {}, {}));
    };
    if (!fallback_) return rest();
    auto grpc = grpc_;
    auto viaGrpc = [grpc]() {
        return calibrationReplayable(converted(grpc->listMyCalibrationRounds(v1::ListMyCalibrationRoundsRequest{}),
                                               [](const v1::ListMyCalibrationRoundsResponse& reply) {
                                                   std::vector<CalibrationRoundSummary> out;
                                                   for (const auto& r : reply.rounds())
                                                       out.push_back(CalibrationRoundSummary::fromJson(
                                                           calibrationRoundSummaryJson(r)));
                                                   return out;
                                               }));
    };
    return readVia(*fallback_, viaGrpc, "calibration_my_rounds", rest, sameCalibrationRounds);
}

Future<CalibrationSchoolRounds> CalibrationApi::schoolRounds(std::string schoolId) const {
    auto api = api_;
    auto rest = [api, schoolId]() {
        return schoolRoundsFrom(cbdeRequest(api, "GET", "/spaces/" + pathId(schoolId) + "/calibration/rounds", {}, {}));
    };
    if (!fallback_) return rest();
    auto grpc = grpc_;
    auto viaGrpc = [grpc, schoolId]() {
        v1::ListSchoolCalibrationRoundsRequest request;
        request.set_school_space_id(schoolId);
        return calibrationReplayable(converted(grpc->listSchoolCalibrationRounds(request),
                                               [](const v1::ListSchoolCalibrationRoundsResponse& reply) {
                                                   return schoolRoundsOf(calibrationSchoolRoundsJson(reply));
                                               }));
    };
    return readVia(*fallback_, viaGrpc, "calibration_school_rounds", rest, sameCalibrationSchoolRounds);
}

Future<CalibrationCandidates> CalibrationApi::candidates(std::string schoolId) const {
    auto api = api_;
    auto rest = [api, schoolId]() {
        return objectOf<CalibrationCandidates>(
            cbdeRequest(api, "GET", "/spaces/" + pathId(schoolId) + "/calibration/candidates", {}, {}));
    };
    if (!fallback_) return rest();
    auto grpc = grpc_;
    auto viaGrpc = [grpc, schoolId]() {
        v1::GetCalibrationCandidatesRequest request;
        request.set_school_space_id(schoolId);
        return calibrationReplayable(converted(grpc->getCalibrationCandidates(request),
                                               [](const v1::GetCalibrationCandidatesResponse& reply) {
                                                   return CalibrationCandidates::fromJson(
                                                       calibrationCandidatesJson(reply));
                                               }));
    };
    return readVia(*fallback_, viaGrpc, "calibration_candidates", rest, sameCalibrationCandidates);
}

Future<CalibrationRoundDetail> CalibrationApi::round(std::string roundId) const {
    auto api = api_;
    auto rest = [api, roundId]() {
        return objectOf<CalibrationRoundDetail>(
            cbdeRequest(api, "GET", "/calibration_rounds/" + pathId(roundId), {}, {}));
    };
    if (!fallback_) return rest();
    auto grpc = grpc_;
    auto viaGrpc = [grpc, roundId]() {
        v1::GetCalibrationRoundRequest request;
        request.set_round_id(roundId);
        return calibrationReplayable(converted(grpc->getCalibrationRound(request),
                                               [](const v1::GetCalibrationRoundResponse& reply) {
                                                   return CalibrationRoundDetail::fromJson(
                                                       calibrationRoundDetailJson(reply));
                                               }));
    };
    return readVia(*fallback_, viaGrpc, "calibration_round", rest, sameCalibrationRound);
}

Future<CalibrationReport> CalibrationApi::report(std::string roundId) const {
    auto api = api_;
    auto rest = [api, roundId]() {
        return objectOf<CalibrationReport>(
            cbdeRequest(api, "GET", "/calibration_rounds/" + pathId(roundId) + "/report", {}, {}));
    };
    if (!fallback_) return rest();
    auto grpc = grpc_;
    auto viaGrpc = [grpc, roundId]() {
        v1::GetCalibrationReportRequest request;
        request.set_round_id(roundId);
        return calibrationReplayable(converted(grpc->getCalibrationReport(request),
                                               [](const v1::GetCalibrationReportResponse& reply) {
                                                   return CalibrationReport::fromJson(calibrationReportJson(reply));
                                               }));
    };
    return readVia(*fallback_, viaGrpc, "calibration_report", rest, sameCalibrationReport);
}

Future<std::vector<CalibrationAnchor>> CalibrationApi::anchors(std::string roundId) const {
    auto api = api_;
    auto rest = [api, roundId]() {
        return listOf<CalibrationAnchor>(
            cbdeRequest(api, "GET", "/calibration_rounds/" + pathId(roundId) + "/anchors", {}, {}));
    };
    if (!fallback_) return rest();
    auto grpc = grpc_;
    auto viaGrpc = [grpc, roundId]() {
        v1::ListCalibrationRoundAnchorsRequest request;
        request.set_round_id(roundId);
        return calibrationReplayable(converted(grpc->listCalibrationRoundAnchors(request),
                                               [](const v1::ListCalibrationRoundAnchorsResponse& reply) {
                                                   std::vector<CalibrationAnchor> out;
                                                   for (const auto& a : reply.anchors())
                                                       out.push_back(CalibrationAnchor::fromJson(calibrationAnchorJson(a)));
                                                   return out;
                                               }));
    };
    return readVia(*fallback_, viaGrpc, "calibration_anchors", rest, sameCalibrationAnchors);
}

Future<std::vector<CalibrationExemplarRound>> CalibrationApi::exemplars(std::string schoolId) const {
    auto api = api_;
    auto rest = [api, schoolId]() {
        return listOf<CalibrationExemplarRound>(
            cbdeRequest(api, "GET", "/spaces/" + pathId(schoolId) + "/calibration/anchors", {}, {}));
    };
    if (!fallback_) return rest();
    auto grpc = grpc_;
    auto viaGrpc = [grpc, schoolId]() {
        v1::ListCalibrationExemplarsRequest request;
        request.set_school_space_id(schoolId);
        return calibrationReplayable(converted(grpc->listCalibrationExemplars(request),
                                               [](const v1::ListCalibrationExemplarsResponse& reply) {
                                                   std::vector<CalibrationExemplarRound> out;
                                                   for (const auto& r : reply.rounds())
                                                       out.push_back(CalibrationExemplarRound::fromJson(
                                                           calibrationExemplarJson(r)));
                                                   return out;
                                               }));
    };
    return readVia(*fallback_, viaGrpc, "calibration_exemplars", rest, sameCalibrationExemplars);
}

Future<CalibrationPhotoSet> CalibrationApi::casePhotos(std::string roundId, std::string slotId) const {
    auto api = api_;
    auto rest = [api, roundId, slotId]() {
        return objectOf<CalibrationPhotoSet>(cbdeRequest(
            api, "GET", "/calibration_rounds/" + pathId(roundId) + "/cases/" + pathId(slotId) + "/photos", {}, {}));
    };
    if (!fallback_) return rest();
    auto grpc = grpc_;
    auto viaGrpc = [grpc, roundId, slotId]() {
        v1::GetCalibrationCasePhotosRequest request;
        request.set_round_id(roundId);
        request.set_slot_id(slotId);
        return calibrationReplayable(converted(grpc->getCalibrationCasePhotos(request),
                                               [](const v1::GetCalibrationCasePhotosResponse& reply) {
                                                   return CalibrationPhotoSet::fromJson(calibrationPhotosJson(reply));
                                               }));
    };
    return grpcMapped(fallback_->write(GrpcArea::cbde, viaGrpc, true, "calibration_photos", rest));
}

Future<std::string> CalibrationApi::createRound(NewCalibrationRound round) const {
    auto api = api_;
    auto rest = [api, round]() {
        Json body{{"name", round.name},
                  {"template_id", round.templateId},
                  {"submission_ids", round.submissionIds},
                  {"participant_ids", round.participantIds}};
        if (round.dueAt) body["due_at"] = calibrationTimeText(*round.dueAt);
        body["reveal_policy"] = round.revealPolicy;
        body["show_case_text"] = round.showCaseText;
        return createdIdFromRest(cbdeRequest(api, "POST", "/spaces/" + pathId(round.schoolId) + "/calibration/rounds",
                                      platform::RequestData::json(body), {}));
    };
    if (!fallback_) return rest();
    auto grpc = grpc_;
    auto viaGrpc = [grpc, round]() {
        v1::CreateCalibrationRoundRequest request;
        request.set_school_space_id(round.schoolId);
        request.set_name(round.name);
        request.set_template_id(round.templateId);
        for (const auto& id : round.submissionIds) request.add_submission_ids(id);
        for (const auto& id : round.participantIds) request.add_participant_ids(id);
        if (round.dueAt) *request.mutable_due_at() = toTimestamp(round.dueAt->toWallTime());
        request.set_reveal_policy(round.revealPolicy);
        request.set_show_case_text(round.showCaseText);
        return createdIdFromGrpc(grpc->createCalibrationRound(request));
    };
    return grpcMapped(fallback_->write(GrpcArea::cbde, viaGrpc, false, "calibration_create_round", rest));
}

Future<void> CalibrationApi::saveGrade(std::string roundId, std::string slotId, Json responses) const {
    auto api = api_;
    auto rest = [api, roundId, slotId, responses]() {
        return unread(cbdeRequest(api, "PUT", "/calibration_rounds/" + pathId(roundId) + "/grades/" + pathId(slotId),
                           platform::RequestData::json(Json{{"response_json", responses}}), {}));
    };
    if (!fallback_) return rest();
    auto grpc = grpc_;
    auto viaGrpc = [grpc, roundId, slotId, responses]() {
        v1::SaveCalibrationGradeRequest request;
        request.set_round_id(roundId);
        request.set_slot_id(slotId);
        request.set_response_json(responses.dump());
        return calibrationReplayable(errorOnly(grpc->saveCalibrationGrade(request)));
    };
    return grpcMapped(fallback_->write(GrpcArea::cbde, viaGrpc, true, "calibration_grade_save", rest));
}

Future<void> CalibrationApi::submit(std::string roundId) const {
    auto api = api_;
    auto rest = [api, roundId]() {
        return unread(cbdeRequest(api, "POST", "/calibration_rounds/" + pathId(roundId) + "/submit", {}, {}));
    };
    if (!fallback_) return rest();
    auto grpc = grpc_;
    auto viaGrpc = [grpc, roundId]() {
        v1::SubmitCalibrationRoundRequest request;
        request.set_round_id(roundId);
        return errorOnly(grpc->submitCalibrationRound(request));
    };
    return grpcMapped(fallback_->write(GrpcArea::cbde, viaGrpc, false, "calibration_submit", rest));
}

Future<void> CalibrationApi::close(std::string roundId) const {
    auto api = api_;
    auto rest = [api, roundId]() {
        return unread(cbdeRequest(api, "POST", "/calibration_rounds/" + pathId(roundId) + "/close", {}, {}));
    };
    if (!fallback_) return rest();
    auto grpc = grpc_;
    auto viaGrpc = [grpc, roundId]() {
        v1::CloseCalibrationRoundRequest request;
        request.set_round_id(roundId);
        return errorOnly(grpc->closeCalibrationRound(request));
    };
    return grpcMapped(fallback_->write(GrpcArea::cbde, viaGrpc, false, "calibration_close", rest));
}

Future<void> CalibrationApi::setAnchor(std::string roundId, std::string slotId, std::string itemKey, Json value,
                                       std::string rationale) const {
    auto api = api_;
    auto rest = [api, roundId, slotId, itemKey, value, rationale]() {
        Json body{{"slot_id", slotId}, {"item_key", itemKey}, {"value", value}, {"rationale", rationale}};
        return unread(cbdeRequest(api, "PUT", "/calibration_rounds/" + pathId(roundId) + "/anchors",
                           platform::RequestData::json(body), {}));
    };
    if (!fallback_) return rest();
    auto grpc = grpc_;
    auto viaGrpc = [grpc, roundId, slotId, itemKey, value, rationale]() {
        v1::SetCalibrationRoundAnchorRequest request;
        request.set_round_id(roundId);
        request.set_slot_id(slotId);
        request.set_item_key(itemKey);
        request.set_value_json(value.dump());
        request.set_rationale(rationale);
        return calibrationReplayable(errorOnly(grpc->setCalibrationRoundAnchor(request)));
    };
    return grpcMapped(fallback_->write(GrpcArea::cbde, viaGrpc, true, "calibration_anchor_set", rest));
}

Future<CalibrationExport> CalibrationApi::exportRound(std::string roundId, std::string format) const {
    auto api = api_;
    auto rest = [api, roundId, format]() {
        platform::Options options;
        options.responseType = platform::ResponseType::bytes;
        return exportFrom(cbdeRequest(api, "GET", "/calibration_rounds/" + pathId(roundId) + "/export", {},
                               {{"format", {format}}}, std::move(options)),
                          format);
    };
    if (!fallback_) return rest();
    auto grpc = grpc_;
    auto viaGrpc = [grpc, roundId, format]() {
        v1::ExportCalibrationRoundRequest request;
        request.set_round_id(roundId);
        request.set_format(format);
        request.set_include_grader_stats(false);
        return calibrationReplayable(exportFromGrpc(grpc->exportCalibrationRound(request), format));
    };
    return grpcMapped(fallback_->write(GrpcArea::cbde, viaGrpc, true, "calibration_export", rest));
}

}  // namespace quorvane
