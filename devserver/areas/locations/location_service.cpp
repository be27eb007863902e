#include "devserver/areas/locations/locations_api.h"
#include "devserver/server/grpc_services.h"
#include "devserver/server/store.h"
#include "vorn/v1/location_service.grpc.pb.h"

#include <grpcpp/server_context.h>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;
namespace v1 = ::vorn::v1;
using namespace location_methods;

void toWire(const StoredLocation& l, v1::SavedLocation* out) {
    const Json& j = l.json;
    auto text = [&](const char* key) -> const std::string* {
        auto it = j.find(key);
        return it != j.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
    };
    out->set_id(l.id());
    out->set_user_id(l.owner());
    if (auto* v = text("location_type")) out->set_location_type(*v);
    if (auto* v = text("address_line1")) out->set_address_line1(*v);
    if (auto* v = text("address_line2")) out->set_address_line2(*v);
    if (auto* v = text("city")) out->set_city(*v);
    if (auto* v = text("state")) out->set_state(*v);
    if (auto* v = text("country")) out->set_country(*v);
    if (auto* v = text("postal_code")) out->set_postal_code(*v);
    if (j.contains("latitude") && j["latitude"].is_number()) out->set_latitude(j["latitude"].get<double>());
    if (j.contains("longitude") && j["longitude"].is_number()) out->set_longitude(j["longitude"].get<double>());
    if (auto* v = text("google_place_id")) out->set_google_place_id(*v);
    out->set_is_primary(j.value("is_primary", false));
    out->set_is_public(j.value("is_public", false));
    if (auto* v = text("practice_name")) out->set_practice_name(*v);
    if (auto* v = text("practice_phone")) out->set_practice_phone(*v);
    if (auto* v = text("practice_website")) out->set_practice_website(*v);
    out->mutable_created_at()->set_seconds(l.createdAt);
    out->mutable_updated_at()->set_seconds(l.updatedAt);
}

// The request's set fields in the JSON form the REST routes read.
template <class Request>
Json requestJson(const Request& r) {
    Json j = Json::object();
    if (r.has_location_type()) j["location_type"] = r.location_type();
    if (r.has_address_line1()) j["address_line1"] = r.address_line1();
    if (r.has_address_line2()) j["address_line2"] = r.address_line2();
    if (r.has_city()) j["city"] = r.city();
    if (r.has_state()) j["state"] = r.state();
    if (r.has_country()) j["country"] = r.country();
    if (r.has_postal_code()) j["postal_code"] = r.postal_code();
    if (r.has_latitude()) j["latitude"] = r.latitude();
    if (r.has_longitude()) j["longitude"] = r.longitude();
    if (r.has_google_place_id()) j["google_place_id"] = r.google_place_id();
    if (r.has_is_primary()) j["is_primary"] = r.is_primary();
    if (r.has_is_public()) j["is_public"] = r.is_public();
    if (r.has_practice_name()) j["practice_name"] = r.practice_name();
    if (r.has_practice_phone()) j["practice_phone"] = r.practice_phone();
    if (r.has_practice_website()) j["practice_website"] = r.practice_website();
    return j;
}

std::string inBand(const LocationFault& fault) { return "invalid_argument:" + fault.field; }

class LocationService final : public v1::LocationService::Service {
public:
    LocationService(const GrpcServices& services, LocationStore& store, Clock clock)
        : services_(services), store_(store), clock_(std::move(clock)) {}

    grpc::Status ListLocations(grpc::ServerContext* context, const v1::ListLocationsRequest*,
                               v1::ListLocationsResponse* response) override {
        return services_.run(context, kListLocations, {}, [&](const GrpcCall& call) {
            for (const StoredLocation* l : locationsOf(store_, call.memberId)) toWire(*l, response->add_locations());
            return grpc::Status::OK;
        });
    }

    grpc::Status CreateLocation(grpc::ServerContext* context, const v1::CreateLocationRequest* request,
                                v1::CreateLocationResponse* response) override {
        return services_.run(context, kCreateLocation, {}, [&](const GrpcCall& call) {
            std::size_t place = 0;
            if (auto fault = createLocationFor(store_, call.memberId, requestJson(*request), clock_(), place)) {
                response->set_error(inBand(*fault));
                return grpc::Status::OK;
            }
            toWire(store_.locations[place], response->mutable_location());
            return grpc::Status::OK;
        });
    }

    grpc::Status UpdateLocation(grpc::ServerContext* context, const v1::UpdateLocationRequest* request,
                                v1::UpdateLocationResponse* response) override {
        return services_.run(context, kUpdateLocation, {}, [&](const GrpcCall& call) {
            auto place = ownLocation(store_, call.memberId, request->location_id());
            if (!place) {
                response->set_error("not_found");
                return grpc::Status::OK;
            }
            if (auto fault = updateLocationAt(store_, *place, requestJson(*request), clock_())) {
                response->set_error(inBand(*fault));
                return grpc::Status::OK;
            }
            toWire(store_.locations[*place], response->mutable_location());
            return grpc::Status::OK;
        });
    }

    grpc::Status SetPrimaryLocation(grpc::ServerContext* context, const v1::SetPrimaryLocationRequest* request,
                                    v1::SetPrimaryLocationResponse* response) override {
        return services_.run(context, kSetPrimaryLocation, {}, [&](const GrpcCall& call) {
            auto place = ownLocation(store_, call.memberId, request->location_id());
            if (!place) {
                response->set_error("not_found");
                return grpc::Status::OK;
            }
            response->set_already_primary(makePrimaryAt(store_, *place, clock_()));
            response->mutable_updated_at()->set_seconds(store_.locations[*place].updatedAt);
            return grpc::Status::OK;
        });
    }

private:
    const GrpcServices& services_;
    LocationStore& store_;
    Clock clock_;
};

}  // namespace

const GrpcServiceRegistration kLocationServiceRegistration(
    location_methods::kLocationService, [](const GrpcServices& services, Store& store, const Clock& clock) {
        return std::make_shared<LocationService>(services, store.part<LocationStore>(), clock);
    });

}  // namespace quorvane::devserver
