#include "app/repositories/dental_schools/dental_school_repository.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <stdexcept>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/core/errors/developer_log.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/services/grpc/contract/in_band_error.h"
#include "app/services/grpc/contract/reference_reading.h"
#include "app/services/grpc/contract/reference_service_client.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "app/utils/json_fields.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {
namespace {

using platform::Future;
using Schools = std::vector<DentalSchoolModel>;

class DentalSchoolDirectoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr const char* kGrpcAnsweredError = "gRPC response returned an error";

platform::Options schoolRequestOptions() {
    platform::Options options;
    options.receiveTimeout = std::chrono::seconds(30);
    options.sendTimeout = std::chrono::seconds(15);
    return options;
}

// One unreadable record must not hide the others: it is skipped and reported.
void reportSkippedSchool(std::size_t index) {
    DeveloperLog::write(LogLevel::warning,
                        "[DentalSchoolRepository] Skipped an unreadable school record at " + std::to_string(index));
    SentryService::instance().captureException(
        std::make_exception_ptr(DentalSchoolDirectoryError("unreadable dental school record")),
        reportHint("DentalSchoolRepository", "searchDentalSchools()"));
}

Future<Schools> restSearch(std::shared_ptr<VexoInstance> api, int limit, std::string search) {
    platform::QueryParameters query;
    if (!search.empty()) query.push_back({"search", {search}});
    query.push_back({"limit", {std::to_string(limit)}});
    query.push_back({"offset", {"0"}});
    platform::Options options = schoolRequestOptions();
    // No "If-None-Match": with "*" a cache may answer 304 without a body.
    options.headers.set("Cache-Control", "max-age=600");
    auto pendingResponse = api->client()->get("/public/dental-schools", std::move(query), std::move(options));
    platform::Response r = co_await std::move(pendingResponse);
    const json_fields::Json* body = r.data.json();
    if (body == nullptr || !body->is_object()) throw DentalSchoolDirectoryError("The dental-school directory answered no object");
    const json_fields::Json* list = json_fields::find(*body, "data");
    if (list == nullptr || !list->is_array()) throw DentalSchoolDirectoryError("The dental-school directory answered no list");
    Schools out;
    out.reserve(list->size());
    std::size_t index = 0;
    for (const auto& element : *list) {
        try {
            out.push_back(DentalSchoolModel::fromJson(element));
        } catch (const std::exception&) {
            reportSkippedSchool(index);
        }
        ++index;
    }
    co_return out;
}

[[noreturn]] void throwInBand(const std::string& error) {
    if (auto status = inBandErrorToGrpcError(error)) throw *status;
    throw std::logic_error(kGrpcAnsweredError);
}

Future<Schools> grpcSearch(std::shared_ptr<ReferenceServiceClient> client, int limit, std::string search) {
    if (!client) throw GrpcStatusError(GrpcStatusCode::unavailable, "no gRPC channel");
    DentalSchoolGathering gathering(limit, search);
    while (auto request = gathering.nextRequest()) {
        auto pendingPage = client->listDentalSchools(*request);
        vorn::v1::ListDentalSchoolsResponse page = co_await std::move(pendingPage);
        if (!page.error().empty()) throwInBand(page.error());
        // A repeated token or another paging fault fails the listing: a
        // server that never stops must not hang it, and what came so far is
        // not the whole list.
        if (gathering.accept(page)) throw DentalSchoolDirectoryError("The dental-school directory's pages broke off");
    }
    Schools out;
    for (const auto& school : gathering.schools()) out.push_back(DentalSchoolModel::fromProto(school));
    co_return out;
}

Future<DentalSchoolModel> restById(std::shared_ptr<VexoInstance> api, std::string id) {
    platform::Options options = schoolRequestOptions();
    options.headers.set("Cache-Control", "max-age=1800");
    auto pending = api->client()->get("/public/dental-schools/" + Endpoints::seg(id), {}, std::move(options));
    platform::Response r = co_await std::move(pending);
    const json_fields::Json* body = r.data.json();
    const json_fields::Json* data = body ? json_fields::find(*body, "data") : nullptr;
    if (data == nullptr || !data->is_object()) throw DentalSchoolDirectoryError("The dental-school directory answered no school");
    co_return DentalSchoolModel::fromJson(*data);
}

Future<DentalSchoolModel> grpcById(std::shared_ptr<ReferenceServiceClient> client, std::string id) {
    if (!client) throw GrpcStatusError(GrpcStatusCode::unavailable, "no gRPC channel");
    vorn::v1::GetDentalSchoolRequest request;
    request.set_id(id);
    auto pending = client->getDentalSchool(request);
    vorn::v1::GetDentalSchoolResponse answer = co_await std::move(pending);
    if (!answer.error().empty()) throwInBand(answer.error());
    co_return DentalSchoolModel::fromProto(answer.school());
}

bool sameSchools(const Schools& rest, const Schools& grpc) { return rest == grpc; }

}  // namespace

Future<DentalSchoolModel> DentalSchoolRepository::getDentalSchoolById(std::string) {
    return platform::makeFailedFuture<DentalSchoolModel>(DentalSchoolNotFound());
}

bool isDentalSchoolNotFound(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const DentalSchoolNotFound&) {
        return true;
    } catch (const platform::VexoException& e) {
        return e.statusCode() == 404;
    } catch (const GrpcStatusError& e) {
        return e.code() == GrpcStatusCode::notFound;
    } catch (...) {
    }
    return false;
}

DentalSchoolRepositoryImpl::DentalSchoolRepositoryImpl(std::shared_ptr<VexoInstance> api,
                                                       std::shared_ptr<RestFallback> dispatch,
                                                       ReferenceClientSupplier reference)
    : api_(std::move(api)), dispatch_(std::move(dispatch)), reference_(std::move(reference)) {}

Future<Schools> DentalSchoolRepositoryImpl::searchDentalSchools(int limit, std::string search) {
    if (!dispatch_) return restSearch(api_, limit, std::move(search));
    ReadOptions<Schools> options;
    options.equals = sameSchools;
    auto reference = reference_;
    return dispatch_->read(
        GrpcArea::users,
        [reference, limit, search] { return grpcSearch(reference ? reference() : nullptr, limit, search); },
        "listDentalSchools", [api = api_, limit, search] { return restSearch(api, limit, search); },
        std::move(options));
}

Future<DentalSchoolModel> DentalSchoolRepositoryImpl::getDentalSchoolById(std::string id) {
    if (!dispatch_) return restById(api_, std::move(id));
    auto reference = reference_;
    return dispatch_->read(
        GrpcArea::users, [reference, id] { return grpcById(reference ? reference() : nullptr, id); }, "getDentalSchool",
        [api = api_, id] { return restById(api, id); });
}

}  // namespace quorvane
