#include "app/repositories/dental_schools/dental_school_repository.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <stdexcept>

#include "app/api/vexo_instance.h"
#include "app/services/grpc/contract/in_band_error.h"
#include "app/services/grpc/contract/reference_reading.h"
#include "app/services/grpc/contract/reference_service_client.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "app/utils/json_fields.h"

namespace quorvane {
namespace {

using platform::Future;
using Schools = std::vector<DentalSchoolModel>;

class DentalSchoolDirectoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Future<Schools> restSearch(std::shared_ptr<VexoInstance> api, int limit, std::string search) {
    platform::QueryParameters query;
    if (!search.empty()) query.push_back({"search", {search}});
    query.push_back({"limit", {std::to_string(limit)}});
    query.push_back({"offset", {"0"}});
    platform::Options options;
    // The directory changes rarely: any copy a cache holds will do.
    options.headers.set("Cache-Control", "max-age=600");
    options.headers.set("If-None-Match", "*");
    options.receiveTimeout = std::chrono::seconds(30);
    options.sendTimeout = std::chrono::seconds(15);
    auto pendingResponse = api->client()->get("/public/dental-schools", std::move(query), std::move(options));
    platform::Response r = co_await std::move(pendingResponse);
    const json_fields::Json* body = r.data.json();
    if (body == nullptr) throw DentalSchoolDirectoryError("The dental-school directory answered no JSON");
    const json_fields::Json& list = json_fields::dataOrBare(*body);
    if (!list.is_array()) throw DentalSchoolDirectoryError("The dental-school directory answered no list");
    Schools out;
    for (const auto& element : list) {
        if (element.is_object()) out.push_back(DentalSchoolModel::fromJson(element));
    }
    co_return out;
}

Future<Schools> grpcSearch(std::shared_ptr<ReferenceServiceClient> client, int limit, std::string search) {
    if (!client) throw GrpcStatusError(GrpcStatusCode::unavailable, "no gRPC channel");
    DentalSchoolGathering gathering(limit, search);
    while (auto request = gathering.nextRequest()) {
        auto pendingPage = client->listDentalSchools(*request);
        vorn::v1::ListDentalSchoolsResponse page = co_await std::move(pendingPage);
        if (auto failure = gathering.accept(page)) {
            if (auto status = inBandErrorToGrpcError(page.error())) throw *status;
            throw DentalSchoolDirectoryError("The dental-school directory answered a bad page");
        }
    }
    Schools out;
    for (const auto& school : gathering.schools()) out.push_back(DentalSchoolModel::fromProto(school));
    co_return out;
}

// The two roads differ in what they fill in (REST sends a location text);
// the same schools in the same order is a match.
bool sameSchools(const Schools& rest, const Schools& grpc) {
    if (rest.size() != grpc.size()) return false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i].id != grpc[i].id || rest[i].name != grpc[i].name) return false;
    }
    return true;
}

}  // namespace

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

}  // namespace quorvane
