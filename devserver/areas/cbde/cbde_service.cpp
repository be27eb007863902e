#include "devserver/areas/cbde/cbde_api.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/areas/spaces/space_store.h"
#include "devserver/server/grpc_services.h"
#include "devserver/server/store.h"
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

class CbdeService final : public v1::CbdeService::Service {
public:
    CbdeService(const GrpcServices& services, Store& store, Clock clock)
        : services_(services),
          cbde_(store.part<CbdeStore>()),
          spaces_(store.part<SpaceStore>()),
          posts_(store.part<PostStore>()),
          clock_(std::move(clock)) {}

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

private:
    const GrpcServices& services_;
    CbdeStore& cbde_;
    SpaceStore& spaces_;
    PostStore& posts_;
    Clock clock_;
};

}  // namespace

const GrpcServiceRegistration kCbdeServiceRegistration(
    cbde_methods::kCbdeService, [](const GrpcServices& services, Store& store, const Clock& clock) {
        return std::make_shared<CbdeService>(services, store, clock);
    });

}  // namespace quorvane::devserver
