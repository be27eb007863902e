#include "app/api/cbde_api.h"

#include <cmath>
#include <exception>
#include <utility>

#include "app/api/cbde_rest.h"
#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/services/grpc/contract/cbde_service_client.h"
#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/services/grpc/contract/in_band_error.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"
#include "platform/time/clock.h"
#include "vorn/v1/cbde_service.pb.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;
using Json = nlohmann::ordered_json;
namespace v1 = ::vorn::v1;

namespace {

std::string cbdeKindName(const Json* body) {
    if (body == nullptr) return "no JSON body";
    switch (body->type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::object: return "an object";
        case Json::value_t::array: return "a list";
        case Json::value_t::string: return "a text";
        case Json::value_t::boolean: return "a boolean";
        default: return "a number";
    }
}

Json readWrapped(const platform::Response& r) {
    const Json* body = r.data.json();
    if (body != nullptr && body->is_object()) {
        auto data = body->find("data");
        if (data != body->end() && data->is_object()) return *data;
        return *body;
    }
    throw CbdeApiException(r.statusCode, "Expected wrapped object response, got " + cbdeKindName(body));
}

std::vector<Json> readList(const platform::Response& r) {
    const Json* body = r.data.json();
    const Json* list = nullptr;
    if (body != nullptr && body->is_array()) {
        list = body;
    } else if (body != nullptr && body->is_object()) {
        auto data = body->find("data");
        if (data != body->end() && data->is_array()) list = &*data;
        else if (data != body->end() && data->is_null()) return {};
    }
    if (list == nullptr) throw CbdeApiException(r.statusCode, "Expected list response, got " + cbdeKindName(body));
    std::vector<Json> out;
    for (const Json& e : *list)
        if (e.is_object()) out.push_back(e);
    return out;
}

template <class T>
std::vector<T> readListOf(const platform::Response& r) {
    std::vector<T> out;
    for (const Json& e : readList(r)) out.push_back(T::fromJson(e));
    return out;
}

GradingQueueResult readQueue(const platform::Response& r) {
    const Json* body = r.data.json();
    if (body == nullptr || !body->is_object())
        throw CbdeApiException(r.statusCode, "Expected object response, got " + cbdeKindName(body));
    GradingQueueResult q;
    auto summary = body->find("summary");
    if (summary != body->end() && summary->is_object()) {
        auto canGrade = summary->find("can_grade");
        q.canGrade = canGrade != summary->end() && canGrade->is_boolean() && canGrade->get<bool>();
        auto pending = summary->find("pending_count");
        if (pending != summary->end()) {
            if (pending->is_number_integer()) q.pendingCount = pending->get<std::int64_t>();
            else if (pending->is_number_float()) q.pendingCount = static_cast<std::int64_t>(std::trunc(pending->get<double>()));
            else throw std::invalid_argument("pending_count: not a number");
        }
    }
    auto data = body->find("data");
    if (data != body->end() && data->is_array())
        for (const Json& e : *data)
            if (e.is_object()) q.items.push_back(CaseSubmissionModel::fromJson(e));
    return q;
}

// An id becomes one path segment; an empty one never leaves the device.
std::string idSegment(const std::string& id) {
    if (id.empty()) throw CbdeApiException(400, "Invalid request");
    return Endpoints::seg(id);
}

template <class T>
Future<T> refusedEmpty() {
    return Future<T>::failed(std::make_exception_ptr(CbdeApiException(400, "Invalid request")));
}

Future<platform::Response> cbdeSend(std::shared_ptr<VexoInstance> api, std::string method, std::string path,
                                    platform::RequestData data, platform::QueryParameters query) {
    return cbdeRequest(std::move(api), std::move(method), std::move(path), std::move(data), std::move(query));
}

Future<platform::Response> cbdeGet(std::shared_ptr<VexoInstance> api, std::string path,
                                   platform::QueryParameters query = {}) {
    return cbdeSend(std::move(api), "GET", std::move(path), {}, std::move(query));
}

Future<platform::Response> cbdeWrite(std::shared_ptr<VexoInstance> api, std::string method, std::string path,
                                     std::optional<Json> body) {
    return cbdeSend(std::move(api), std::move(method), std::move(path),
                    body ? platform::RequestData::json(*body) : platform::RequestData{}, {});
}

template <class T>
Future<T> wrappedOf(Future<platform::Response> pending) {
    auto response = co_await std::move(pending);
    co_return T::fromJson(readWrapped(response));
}

Future<Json> wrappedJson(Future<platform::Response> pending) {
    auto response = co_await std::move(pending);
    co_return readWrapped(response);
}

template <class T>
Future<std::vector<T>> listOf(Future<platform::Response> pending) {
    auto response = co_await std::move(pending);
    co_return readListOf<T>(response);
}

// A gRPC error the dispatcher let through becomes the education failure.
template <class T>
Future<T> grpcConverted(Future<T> pending) {
    std::exception_ptr failure;
    std::optional<T> value;
    try {
        value.emplace(co_await std::move(pending));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) rethrowGrpcAsCbdeApiException(failure);
    co_return std::move(*value);
}

std::optional<platform::DateTime> wireTimestamp(bool present, const google::protobuf::Timestamp& ts) {
    if (!present) return std::nullopt;
    return platform::DateTime::fromMicrosecondsSinceEpoch(ts.seconds() * 1000000 + ts.nanos() / 1000, true);
}

std::optional<std::string> setAndNotBlank(bool present, const std::string& text) {
    if (!present || text.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

CaseSubmissionModel fromWire(const v1::CbdeSubmission& s, const google::protobuf::RepeatedPtrField<std::string>* ids) {
    CaseSubmissionModel m;
    m.id = s.id();
    m.caseId = s.case_id();
    m.studentId = s.student_id();
    if (s.has_course_space_id()) m.courseSpaceId = s.course_space_id();
    if (s.has_assignment_id()) m.assignmentId = s.assignment_id();
    if (s.has_signed_off_by()) m.signedOffBy = s.signed_off_by();
    if (s.has_claimed_by()) m.claimedBy = s.claimed_by();
    m.status = caseSubmissionStatusFromWire(s.status()).value_or(CaseSubmissionStatus::draft);
    m.createdAt = wireTimestamp(s.has_created_at(), s.created_at())
                      .value_or(platform::Clock::system().now().toUtc());
    m.updatedAt = wireTimestamp(s.has_updated_at(), s.updated_at()).value_or(m.createdAt);
    m.signedOffAt = wireTimestamp(s.has_signed_off_at(), s.signed_off_at());
    m.claimedAt = wireTimestamp(s.has_claimed_at(), s.claimed_at());
    if (ids)
        for (const auto& id : *ids) m.procedureCategoryIds.push_back(id);
    return m;
}

CaseSubmissionModel fromSpaceItem(const v1::SpaceSubmissionItem& item) {
    CaseSubmissionModel m = fromWire(item.submission(), &item.procedure_category_ids());
    m.gradingOrganizationId = setAndNotBlank(item.has_grading_organization_id(), item.grading_organization_id());
    m.gradingOrganizationIdKnown = true;
    return m;
}

CaseSubmissionModel fromQueueItem(const v1::GradingQueueItem& item) {
    CaseSubmissionModel m = fromWire(item.submission(), &item.procedure_category_ids());
    m.gradingOrganizationId = setAndNotBlank(item.has_grading_organization_id(), item.grading_organization_id());
    m.contextName = setAndNotBlank(item.has_context_name(), item.context_name());
    m.assignmentName = setAndNotBlank(item.has_assignment_name(), item.assignment_name());
    m.assignmentDefaultCategoryId =
        setAndNotBlank(item.has_assignment_default_category_id(), item.assignment_default_category_id());
    m.assignmentDueAt = wireTimestamp(item.has_assignment_due_at(), item.assignment_due_at());
    m.gradingOrganizationIdKnown = true;
    return m;
}

Future<GradingQueueResult> grpcQueue(ChannelCbdeGrpc grpc, v1::GetGradingQueueRequest request) {
    auto pending = grpc.getGradingQueue(request);
    auto response = co_await std::move(pending);
    throwForGrpcResponseError(response.error());
    GradingQueueResult q;
    q.canGrade = response.can_grade();
    q.pendingCount = response.pending_count();
    for (const auto& item : response.items()) q.items.push_back(fromQueueItem(item));
    co_return q;
}

Future<CaseSubmissionList> grpcCaseSubmissions(ChannelCbdeGrpc grpc, std::string caseId) {
    v1::ListCaseSubmissionsRequest request;
    request.set_case_id(caseId);
    auto pending = grpc.listCaseSubmissions(request);
    auto response = co_await std::move(pending);
    throwForGrpcResponseError(response.error());
    CaseSubmissionList out;
    for (const auto& s : response.submissions()) out.push_back(fromWire(s, nullptr));
    co_return out;
}

Future<CaseSubmissionList> grpcSpaceSubmissions(ChannelCbdeGrpc grpc, v1::ListSpaceSubmissionsRequest request) {
    auto pending = grpc.listSpaceSubmissions(request);
    auto response = co_await std::move(pending);
    throwForGrpcResponseError(response.error());
    CaseSubmissionList out;
    for (const auto& item : response.items()) out.push_back(fromSpaceItem(item));
    co_return out;
}

Future<GradingQueueResult> restQueue(std::shared_ptr<VexoInstance> api, platform::QueryParameters query) {
    auto pending = cbdeGet(std::move(api), "/users/me/grading_queue", std::move(query));
    auto response = co_await std::move(pending);
    co_return readQueue(response);
}

template <class T, class... Args>
Future<T> noGrpcChannel() {
    return Future<T>::failed(std::make_exception_ptr(noGrpcChannelError()));
}

std::string wireOf(bool flag) { return flag ? "true" : "false"; }

}  // namespace

CbdeApiException::CbdeApiException(int status, std::string error, std::optional<std::string> code,
                                   std::optional<Json> details)
    : std::runtime_error(textOf(status, error, code)),
      status(status),
      error(std::move(error)),
      code(std::move(code)),
      details(std::move(details)) {}

std::string CbdeApiException::textOf(int status, const std::string& error, const std::optional<std::string>& code) {
    std::string s = "CbdeApiException(" + std::to_string(status);
    if (code) s += " [" + *code + "]";
    return s + "): " + error;
}

void rethrowAsCbdeApiException(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const platform::VexoException& e) {
        const int status = e.statusCode();
        std::string error = !e.message.empty() ? e.message : e.errorText();
        if (error.empty()) error = "Request failed";
        std::optional<std::string> code;
        std::optional<Json> details;
        if (e.response) {
            if (const Json* body = e.response->data.json(); body && body->is_object()) {
                auto err = body->find("error");
                if (err != body->end() && err->is_string() && !err->get<std::string>().empty())
                    error = err->get<std::string>();
                auto c = body->find("code");
                if (c != body->end() && c->is_string()) code = c->get<std::string>();
                auto d = body->find("details");
                if (d != body->end() && d->is_object()) details = *d;
            } else if (const std::string* text = e.response->data.text(); text && !text->empty()) {
                error = *text;
            }
        }
        // An access gate's bare refusal word is no sentence to show.
        if (status == 403 && error == "forbidden") {
            error = kCbdeAccessRefused;
            if (!code) code = "forbidden";
        }
        throw CbdeApiException(status, std::move(error), std::move(code), std::move(details));
    }
}

void rethrowGrpcAsCbdeApiException(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const GrpcStatusError& e) {
        switch (e.code()) {
            case GrpcStatusCode::invalidArgument:
            case GrpcStatusCode::failedPrecondition:
                throw CbdeApiException(400, "Invalid request");
            case GrpcStatusCode::notFound:
                throw CbdeApiException(404, "Not found");
            case GrpcStatusCode::permissionDenied:
                throw CbdeApiException(403, kCbdeAccessRefused);
            case GrpcStatusCode::unavailable:
                throw CbdeApiException(0, "Couldn't reach Quorvane. Check your connection.");
            default:
                throw CbdeApiException(500, "Request failed");
        }
    }
}

Future<v1::GetGradingQueueResponse> ChannelCbdeGrpc::getGradingQueue(const v1::GetGradingQueueRequest& request) const {
    std::shared_ptr<CbdeServiceClient> client = factory_ ? factory_() : nullptr;
    if (!client) return noGrpcChannel<v1::GetGradingQueueResponse>();
    return client->getGradingQueue(request);
}

Future<v1::ListCaseSubmissionsResponse> ChannelCbdeGrpc::listCaseSubmissions(const v1::ListCaseSubmissionsRequest& request) const {
    std::shared_ptr<CbdeServiceClient> client = factory_ ? factory_() : nullptr;
    if (!client) return noGrpcChannel<v1::ListCaseSubmissionsResponse>();
    return client->listCaseSubmissions(request);
}

Future<v1::ListSpaceSubmissionsResponse> ChannelCbdeGrpc::listSpaceSubmissions(
    const v1::ListSpaceSubmissionsRequest& request) const {
    std::shared_ptr<CbdeServiceClient> client = factory_ ? factory_() : nullptr;
    if (!client) return noGrpcChannel<v1::ListSpaceSubmissionsResponse>();
    return client->listSpaceSubmissions(request);
}

Json AssignmentPatch::body() const {
    Json j = Json::object();
    if (name) j["name"] = *name;
    if (clearDescription) j["description"] = nullptr;
    else if (description) j["description"] = *description;
    if (clearDueAt) j["due_at"] = nullptr;
    else if (dueAt) j["due_at"] = cbdeWireTime(*dueAt);
    if (clearDefaultCategoryId) j["default_category_id"] = nullptr;
    else if (defaultCategoryId) j["default_category_id"] = *defaultCategoryId;
    if (clearArchivedAt) j["archived_at"] = nullptr;
    else if (archivedAt) j["archived_at"] = cbdeWireTime(*archivedAt);
    return j;
}

bool sameSubmissionList(const CaseSubmissionList& a, const CaseSubmissionList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].status != b[i].status) return false;
    return true;
}

bool sameGradingQueue(const GradingQueueResult& a, const GradingQueueResult& b) {
    return a.canGrade == b.canGrade && a.pendingCount == b.pendingCount && sameSubmissionList(a.items, b.items);
}

CbdeApi::CbdeApi(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> fallback, ChannelCbdeGrpc grpc)
    : api_(std::move(api)), fallback_(std::move(fallback)), grpc_(std::move(grpc)) {}

Future<GradingQueueResult> CbdeApi::getGradingQueue(int limit, std::optional<CaseSubmissionStatus> status,
                                                    bool summaryOnly) const {
    platform::QueryParameters query;
    if (status) query.push_back({"status", {caseSubmissionStatusWire(*status)}});
    query.push_back({"limit", {std::to_string(limit)}});
    query.push_back({"offset", {"0"}});
    if (summaryOnly) query.push_back({"summary_only", {"true"}});
    auto rest = [api = api_, query] { return restQueue(api, query); };
    if (!fallback_) return rest();
    v1::GetGradingQueueRequest request;
    if (status) request.set_status(caseSubmissionStatusWire(*status));
    request.set_page_size(limit);
    request.set_summary_only(summaryOnly);
    auto grpc = [g = grpc_, request] { return grpcQueue(g, request); };
    ReadOptions<GradingQueueResult> options;
    options.equals = sameGradingQueue;
    auto pending = fallback_->read(GrpcArea::cbde, std::move(grpc), "getGradingQueue", std::move(rest), std::move(options));
    return grpcConverted(std::move(pending));
}

Future<CaseSubmissionList> CbdeApi::listSubmissions(std::string caseId) const {
    if (caseId.empty()) return refusedEmpty<CaseSubmissionList>();
    auto rest = [api = api_, caseId] {
        return listOf<CaseSubmissionModel>(cbdeGet(api, "/cases/" + idSegment(caseId) + "/submissions"));
    };
    if (!fallback_) return rest();
    auto grpc = [g = grpc_, caseId] { return grpcCaseSubmissions(g, caseId); };
    ReadOptions<CaseSubmissionList> options;
    options.equals = sameSubmissionList;
    auto pending = fallback_->read(GrpcArea::cbde, std::move(grpc), "listCaseSubmissions", std::move(rest), std::move(options));
    return grpcConverted(std::move(pending));
}

Future<CaseSubmissionList> CbdeApi::listSpace(std::string spaceId, bool crossCourse,
                                              std::optional<CaseSubmissionStatus> status) const {
    if (spaceId.empty()) return refusedEmpty<CaseSubmissionList>();
    platform::QueryParameters query;
    if (status) query.push_back({"status", {caseSubmissionStatusWire(*status)}});
    query.push_back({"limit", {"50"}});
    query.push_back({"offset", {"0"}});
    if (crossCourse) query.push_back({"cross_course", {"true"}});
    auto rest = [api = api_, spaceId, query] {
        return listOf<CaseSubmissionModel>(cbdeGet(api, "/spaces/" + idSegment(spaceId) + "/submissions", query));
    };
    if (!fallback_) return rest();
    v1::ListSpaceSubmissionsRequest request;
    request.set_space_id(spaceId);
    request.set_cross_course(crossCourse);
    if (status) request.set_status(caseSubmissionStatusWire(*status));
    request.set_page_size(50);
    auto grpc = [g = grpc_, request] { return grpcSpaceSubmissions(g, request); };
    ReadOptions<CaseSubmissionList> options;
    options.equals = sameSubmissionList;
    auto pending = fallback_->read(GrpcArea::cbde, std::move(grpc), "listSpaceSubmissions", std::move(rest), std::move(options));
    return grpcConverted(std::move(pending));
}

Future<CaseSubmissionList> CbdeApi::listCourseSubmissions(std::string spaceId,
                                                          std::optional<CaseSubmissionStatus> status) const {
    return listSpace(std::move(spaceId), false, status);
}

Future<CaseSubmissionList> CbdeApi::listCrossCourseSubmissions(std::string spaceId,
                                                               std::optional<CaseSubmissionStatus> status) const {
    return listSpace(std::move(spaceId), true, status);
}

Future<CaseSubmissionModel> CbdeApi::createSubmission(std::string caseId, std::string courseSpaceId,
                                                      std::optional<std::string> assignmentId) const {
    if (caseId.empty()) return refusedEmpty<CaseSubmissionModel>();
    Json body{{"course_space_id", courseSpaceId}};
    if (assignmentId) body["assignment_id"] = *assignmentId;
    return wrappedOf<CaseSubmissionModel>(cbdeWrite(api_, "POST", "/cases/" + idSegment(caseId) + "/submissions", body));
}

Future<CaseSubmissionModel> CbdeApi::patchSubmission(std::string caseId, std::string submissionId,
                                                     CaseSubmissionStatus status) const {
    if (caseId.empty() || submissionId.empty()) return refusedEmpty<CaseSubmissionModel>();
    Json body{{"status", caseSubmissionStatusWire(status)}};
    return wrappedOf<CaseSubmissionModel>(cbdeWrite(
        api_, "PATCH", "/cases/" + idSegment(caseId) + "/submissions/" + idSegment(submissionId), body));
}

Future<Json> CbdeApi::createAssessment(std::string caseId, std::string submissionId, std::string templateId,
                                       Json answers) const {
    if (caseId.empty()) return refusedEmpty<Json>();
    Json body{{"submission_id", submissionId}, {"template_id", templateId}, {"response_json", std::move(answers)}};
    return wrappedJson(cbdeWrite(api_, "POST", "/cases/" + idSegment(caseId) + "/assessments", body));
}

Future<Json> CbdeApi::approveAsSubmitted(std::string caseId, std::string submissionId, std::string templateId,
                                         std::optional<std::string> comments) const {
    if (caseId.empty() || submissionId.empty()) return refusedEmpty<Json>();
    Json body{{"template_id", templateId}};
    if (comments) {
        const auto first = comments->find_first_not_of(" \t\r\n");
        if (first != std::string::npos) {
            const auto last = comments->find_last_not_of(" \t\r\n");
            body["comments"] = comments->substr(first, last - first + 1);
        }
    }
    return wrappedJson(cbdeWrite(
        api_, "POST", "/cases/" + idSegment(caseId) + "/submissions/" + idSegment(submissionId) + "/approve", body));
}

Future<void> CbdeApi::addProcedureTag(std::string caseId, std::string procedureCategoryId) const {
    if (caseId.empty()) return refusedEmpty<void>();
    auto pending = cbdeWrite(api_, "POST", "/cases/" + idSegment(caseId) + "/procedure_tags",
                             Json{{"procedure_category_id", procedureCategoryId}});
    return pending.then([](const platform::Response&) {});
}

Future<std::vector<Json>> CbdeApi::listAssessments(std::string caseId) const {
    if (caseId.empty()) return refusedEmpty<std::vector<Json>>();
    auto pending = cbdeGet(api_, "/cases/" + idSegment(caseId) + "/assessments", {{"include_superseded", {"false"}}});
    return pending.then([](const platform::Response& r) { return readList(r); });
}

Future<std::vector<CbdeFeedbackItem>> CbdeApi::getStudentFeedback(std::string userId) const {
    if (userId.empty()) return refusedEmpty<std::vector<CbdeFeedbackItem>>();
    return listOf<CbdeFeedbackItem>(cbdeGet(api_, "/users/" + idSegment(userId) + "/cbde_feedback", {{"limit", {"20"}}}));
}

Future<CompetencyProgressModel> CbdeApi::getCompetencyProgress(std::string userId) const {
    if (userId.empty()) return refusedEmpty<CompetencyProgressModel>();
    return wrappedOf<CompetencyProgressModel>(cbdeGet(api_, "/users/" + idSegment(userId) + "/competency_progress"));
}

Future<std::vector<ProcedureCategoryModel>> CbdeApi::listProcedureCategories() const {
    return listOf<ProcedureCategoryModel>(cbdeGet(api_, "/procedure_categories"));
}

Future<std::vector<AssignmentModel>> CbdeApi::listAssignments(std::string spaceId, bool includeArchived) const {
    if (spaceId.empty()) return refusedEmpty<std::vector<AssignmentModel>>();
    return listOf<AssignmentModel>(cbdeGet(api_, "/spaces/" + idSegment(spaceId) + "/assignments",
                                           {{"include_archived", {wireOf(includeArchived)}}}));
}

Future<AssignmentModel> CbdeApi::createAssignment(std::string spaceId, std::string name,
                                                  std::optional<std::string> description,
                                                  std::optional<platform::DateTime> dueAt,
                                                  std::optional<std::string> defaultCategoryId) const {
    if (spaceId.empty()) return refusedEmpty<AssignmentModel>();
    Json body{{"name", name}};
    if (description && !description->empty()) body["description"] = *description;
    if (dueAt) body["due_at"] = cbdeWireTime(*dueAt);
    if (defaultCategoryId && !defaultCategoryId->empty()) body["default_category_id"] = *defaultCategoryId;
    return wrappedOf<AssignmentModel>(cbdeWrite(api_, "POST", "/spaces/" + idSegment(spaceId) + "/assignments", body));
}

Future<AssignmentModel> CbdeApi::patchAssignment(std::string spaceId, std::string assignmentId,
                                                 AssignmentPatch patch) const {
    if (spaceId.empty() || assignmentId.empty()) return refusedEmpty<AssignmentModel>();
    return wrappedOf<AssignmentModel>(cbdeWrite(
        api_, "PATCH", "/spaces/" + idSegment(spaceId) + "/assignments/" + idSegment(assignmentId), patch.body()));
}

Future<std::vector<CaseReviewTemplate>> CbdeApi::listTemplates(TemplateQuery q) const {
    platform::QueryParameters query;
    if (q.organizationId) query.push_back({"organization_id", {*q.organizationId}});
    if (q.procedureCategoryId) query.push_back({"procedure_category_id", {*q.procedureCategoryId}});
    if (q.kind) query.push_back({"kind", {cbdeTemplateKindWire(*q.kind)}});
    query.push_back({"include_archived", {wireOf(q.includeArchived)}});
    query.push_back({"limit", {std::to_string(q.limit)}});
    query.push_back({"offset", {"0"}});
    return listOf<CaseReviewTemplate>(cbdeGet(api_, "/case_review_templates", std::move(query)));
}

Future<std::optional<CaseReviewTemplate>> CbdeApi::resolveTemplate(CbdeTemplateKind kind, std::string procedureCategoryId,
                                                                   std::string spaceId) const {
    auto pending = cbdeGet(api_, "/case_review_templates/resolve",
                           {{"procedure_category_id", {procedureCategoryId}},
                            {"kind", {cbdeTemplateKindWire(kind)}},
                            {"space_id", {spaceId}}});
    return pending.then([](const platform::Response& r) -> std::optional<CaseReviewTemplate> {
        const Json* body = r.data.json();
        if (body == nullptr || !body->is_object()) return std::nullopt;
        auto data = body->find("data");
        if (data == body->end() || !data->is_object()) return std::nullopt;
        return CaseReviewTemplate::fromJson(*data);
    });
}

Future<RubricAccess> CbdeApi::rubricAccess(std::string spaceId) const {
    return wrappedOf<RubricAccess>(cbdeGet(api_, "/case_review_templates/access", {{"space_id", {spaceId}}}));
}

Future<EpaFramework> CbdeApi::epaFramework(std::optional<std::string> organizationId) const {
    platform::QueryParameters query;
    if (organizationId && !organizationId->empty()) query.push_back({"organization_id", {*organizationId}});
    return wrappedOf<EpaFramework>(cbdeGet(api_, "/case_review_templates/epa_framework", std::move(query)));
}

Future<CaseReviewTemplate> CbdeApi::publishTemplateVersion(std::string templateId, CbdeFormSchema schema,
                                                           std::optional<std::string> epaDomain,
                                                           std::optional<std::string> name,
                                                           std::optional<std::string> procedureCategoryId) const {
    if (templateId.empty()) return refusedEmpty<CaseReviewTemplate>();
    Json body{{"schema_json", schema.toJson()}, {"epa_domain", epaDomain ? Json(*epaDomain) : Json(nullptr)}};
    if (name) body["name"] = *name;
    if (procedureCategoryId) body["procedure_category_id"] = *procedureCategoryId;
    return wrappedOf<CaseReviewTemplate>(
        cbdeWrite(api_, "POST", "/case_review_templates/" + idSegment(templateId) + "/version", body));
}

Future<CaseReviewTemplate> CbdeApi::cloneTemplate(std::string templateId, std::string name, std::string organizationId,
                                                  std::string procedureCategoryId) const {
    if (templateId.empty()) return refusedEmpty<CaseReviewTemplate>();
    Json body{{"organization_id", organizationId}, {"name", name}, {"procedure_category_id", procedureCategoryId}};
    return wrappedOf<CaseReviewTemplate>(
        cbdeWrite(api_, "POST", "/case_review_templates/" + idSegment(templateId) + "/clone", body));
}

Future<CaseReviewTemplate> CbdeApi::archiveTemplate(std::string templateId) const {
    if (templateId.empty()) return refusedEmpty<CaseReviewTemplate>();
    return wrappedOf<CaseReviewTemplate>(
        cbdeWrite(api_, "POST", "/case_review_templates/" + idSegment(templateId) + "/archive", std::nullopt));
}

}  // namespace quorvane
