#include "app/repositories/location/location_repository.h"

#include <exception>
#include <typeinfo>

#include "app/api/endpoints.h"
#include "app/api/session_expired_exception.h"
#include "app/api/vexo_instance.h"
#include "app/core/errors/developer_log.h"
#include "app/repositories/location/location_saved_reading.h"
#include "app/services/grpc/contract/in_band_error.h"
#include "app/services/grpc/contract/location_reading.h"
#include "app/services/grpc/dispatch/canonical_error.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"
#include "vorn/v1/location_service.pb.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

constexpr const char* kNotFoundOrForbidden = "Location not found or you do not have permission to modify it";

// What a developer line may say of a failure: its kind and, for our own
// reader's failures, the key it stopped at; never the location's values.
std::string failureKind(const std::exception& e) {
    if (dynamic_cast<const std::invalid_argument*>(&e)) return std::string("invalid_argument: ") + e.what();
    return typeid(e).name();
}

void logSkipped(const Json& entry, const std::string& kind) {
    std::string id = "none";
    if (entry.is_object()) {
        auto it = entry.find("id");
        if (it != entry.end() && it->is_string()) id = it->get<std::string>();
    }
    DeveloperLog::write(LogLevel::warning, "[LocationRepository] Error parsing location: " + kind);
    DeveloperLog::write(LogLevel::warning, "[LocationRepository] Location id: " + id);
}

void readEntry(const Json& entry, UserLocationList& out) {
    try {
        if (!entry.is_object()) throw std::invalid_argument("UserLocationModel: not an object");
        out.push_back(UserLocationModel::fromJson(entry));
    } catch (const std::exception& e) {
        logSkipped(entry, failureKind(e));
    }
}

UserLocationList readList(const platform::Response& r) {
    UserLocationList out;
    const Json* body = r.data.json();
    if (body == nullptr) return out;
    const Json* list = nullptr;
    if (body->is_object()) {
        auto data = body->find("data");
        if (data == body->end()) return out;
        if (!data->is_array()) throw LocationError("Failed to get user locations: unexpected answer");
        list = &*data;
    } else if (body->is_array()) {
        list = body;
    } else {
        return out;
    }
    for (const Json& entry : *list) readEntry(entry, out);
    return out;
}

UserLocationModel readStored(const platform::Response& r) {
    const Json* body = r.data.json();
    if (body == nullptr || !body->is_object()) throw std::invalid_argument("UserLocationModel: not an object");
    return UserLocationModel::fromJson(*body);
}

// A 401 becomes the end of the session; anything else passes unchanged.
[[noreturn]] void rethrowRest(std::exception_ptr failure, const std::string& path) {
    try {
        std::rethrow_exception(failure);
    } catch (const platform::VexoException& e) {
        if (e.response && e.response->statusCode == 401) {
            if (e.error) {
                try {
                    std::rethrow_exception(e.error);
                } catch (const SessionExpiredException&) {
                    throw;
                } catch (...) {
                }
            }
            throw SessionExpiredException(path);
        }
        throw;
    }
}

Future<UserLocationList> restList(std::shared_ptr<VexoInstance> api) {
    std::exception_ptr failure;
    std::optional<platform::Response> response;
    try {
        auto pending = api->client()->get("/locations");
        response = co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) rethrowRest(failure, "/locations");
    if (response->statusCode != 200)
        throw LocationError("Failed to get user locations: HTTP " + std::to_string(response->statusCode));
    co_return readList(*response);
}

Future<UserLocationList> grpcList(LocationGrpc grpc) {
    auto pending = grpc.list(vorn::v1::ListLocationsRequest());
    auto response = co_await std::move(pending);
    throwForGrpcResponseError(response.error());
    UserLocationList out;
    for (const auto& saved : response.locations()) readEntry(savedLocationJson(saved), out);
    co_return out;
}

Future<UserLocationModel> restCreate(std::shared_ptr<VexoInstance> api, Json body) {
    auto pending = api->client()->post("/locations", platform::RequestData::json(body));
    auto response = co_await std::move(pending);
    if (response.statusCode != 200 && response.statusCode != 201)
        throw LocationError("Failed to create location (status: " + std::to_string(response.statusCode) + ")");
    co_return readStored(response);
}

Future<UserLocationModel> grpcCreate(LocationGrpc grpc, Json body) {
    auto pending = grpc.create(createLocationRequest(body));
    auto response = co_await std::move(pending);
    throwForGrpcResponseError(response.error());
    co_return UserLocationModel::fromJson(savedLocationJson(response.location()));
}

Future<UserLocationModel> restUpdate(std::shared_ptr<VexoInstance> api, std::string id, Json body) {
    auto pending = api->client()->put("/locations/" + Endpoints::seg(id), platform::RequestData::json(body));
    auto response = co_await std::move(pending);
    if (response.statusCode != 200)
        throw LocationError("Failed to update location (status: " + std::to_string(response.statusCode) + ")");
    co_return readStored(response);
}

Future<UserLocationModel> grpcUpdate(LocationGrpc grpc, std::string id, Json body) {
    auto pending = grpc.update(updateLocationRequest(id, body));
    auto response = co_await std::move(pending);
    throwForGrpcResponseError(response.error());
    co_return UserLocationModel::fromJson(savedLocationJson(response.location()));
}

Future<bool> restSetPrimary(std::shared_ptr<VexoInstance> api, std::string id) {
    const std::string path = "/locations/" + Endpoints::seg(id) + "/primary";
    platform::Options options;
    options.sendTimeout = 60s;
    options.receiveTimeout = 90s;
    std::optional<platform::Response> response;
    std::optional<LocationError> refused;
    try {
        auto pending = api->client()->patch(path, {}, {}, options);
        response = co_await std::move(pending);
    } catch (const platform::VexoException& e) {
        const int status = e.response ? e.response->statusCode : 0;
        if (status == 401) throw SessionExpiredException(path);
        if (status == 404) refused.emplace(kNotFoundOrForbidden);
        else if (status == 403) refused.emplace("You do not have permission to modify this location");
        else refused.emplace(std::string("Failed to set primary location: ") + e.what());
    }
    if (refused) throw *refused;
    if (response->statusCode != 200 && response->statusCode != 204)
        throw LocationError("Failed to set primary location: HTTP " + std::to_string(response->statusCode));
    co_return true;
}

Future<bool> grpcSetPrimary(LocationGrpc grpc, std::string id) {
    vorn::v1::SetPrimaryLocationRequest request;
    request.set_location_id(id);
    auto call = [setPrimary = grpc.setPrimary, request] { return setPrimary(request); };
    auto pending = nullOnCanonicalMiss(std::move(call));
    auto response = co_await std::move(pending);
    if (!response) throw LocationError(kNotFoundOrForbidden);
    switch (readSetPrimaryLocation(*response)) {
        case SetPrimaryOutcome::notFound:
            throw LocationError(kNotFoundOrForbidden);
        case SetPrimaryOutcome::failed:
            throwForGrpcResponseError(response->error());
            throw LocationError("Failed to set primary location: " + response->error());
        case SetPrimaryOutcome::done:
            break;
    }
    co_return true;
}

struct PlaceTexts {
    const char* status;
    const char* slow;
    const char* unreachable;
};

Future<Json> placeLookup(std::shared_ptr<VexoInstance> api, const char* key, std::string value, PlaceTexts texts) {
    platform::Options options;
    options.sendTimeout = 30s;
    options.receiveTimeout = 30s;
    std::optional<platform::Response> response;
    std::optional<LocationError> failed;
    try {
        auto pending = api->client()->get("/locations/google/places", {{key, {value}}}, options);
        response = co_await std::move(pending);
    } catch (const platform::VexoException& e) {
        if (e.type == platform::VexoExceptionType::receiveTimeout) failed.emplace(texts.slow);
        else if (e.type == platform::VexoExceptionType::connectionTimeout) failed.emplace(texts.unreachable);
        else throw;
    }
    if (failed) throw *failed;
    if (response->statusCode != 200)
        throw LocationError(std::string(texts.status) + std::to_string(response->statusCode));
    const Json* body = response->data.json();
    if (body == nullptr || !body->is_object()) throw LocationError(std::string(texts.status) + "200");
    co_return *body;
}

}  // namespace

LocationError::LocationError(const std::string& message) : std::runtime_error("Exception: " + message), message_(message) {}

LocationRepositoryImpl::LocationRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> fallback,
                                               LocationGrpc grpc)
    : api_(std::move(api)), fallback_(std::move(fallback)), grpc_(std::move(grpc)) {}

Future<UserLocationList> LocationRepositoryImpl::getUserLocations() {
    auto rest = [api = api_] { return restList(api); };
    if (!fallback_) return rest();
    auto grpc = [g = grpc_] { return grpcList(g); };
    ReadOptions<UserLocationList> options;
    options.equals = [](const UserLocationList& a, const UserLocationList& b) {
        auto ids = [](const UserLocationList& list) {
            std::string out;
            for (const auto& l : list) out += (out.empty() ? "" : ",") + l.id.value_or("");
            return out;
        };
        return ids(a) == ids(b);
    };
    return fallback_->read(GrpcArea::locations, std::move(grpc), "listLocations", std::move(rest), std::move(options));
}

Future<UserLocationModel> LocationRepositoryImpl::createLocation(UserLocationModel location) {
    Json body = location.toJson();
    auto rest = [api = api_, body] { return restCreate(api, body); };
    if (!fallback_) return rest();
    auto grpc = [g = grpc_, body] { return grpcCreate(g, body); };
    return fallback_->write(GrpcArea::locations, std::move(grpc), false, "createLocation", std::move(rest));
}

Future<UserLocationModel> LocationRepositoryImpl::updateLocation(std::string locationId, UserLocationModel location) {
    Json body = location.toJson();
    auto rest = [api = api_, locationId, body] { return restUpdate(api, locationId, body); };
    if (!fallback_) return rest();
    auto grpc = [g = grpc_, locationId, body] { return grpcUpdate(g, locationId, body); };
    return fallback_->write(GrpcArea::locations, std::move(grpc), true, "updateLocation", std::move(rest));
}

Future<bool> LocationRepositoryImpl::setPrimaryLocation(std::string locationId) {
    auto rest = [api = api_, locationId] { return restSetPrimary(api, locationId); };
    if (!fallback_) return rest();
    auto grpc = [g = grpc_, locationId] { return grpcSetPrimary(g, locationId); };
    return fallback_->write(GrpcArea::locations, std::move(grpc), true, "setPrimaryLocation", std::move(rest));
}

Future<Json> LocationRepositoryImpl::getPlacesAutocomplete(std::string input) {
    return placeLookup(api_, "input", std::move(input),
                       {"Failed to get places autocomplete: HTTP ",
                        "Search is taking too long. In development, this is normal due to cold starts and local "
                        "network conditions.",
                        "Unable to connect to search service. Please check your network connection."});
}

Future<Json> LocationRepositoryImpl::getPlaceDetails(std::string placeId) {
    return placeLookup(api_, "place_id", std::move(placeId),
                       {"Failed to get place details: HTTP ",
                        "Loading place details is taking too long. In development, this is normal due to cold starts "
                        "and local network conditions.",
                        "Unable to connect to place details service. Please check your network connection."});
}

Future<UserLocationList> LocationRepositoryImpl::getPublicLocationsByUserId(std::string) {
    return platform::makeReadyFuture(UserLocationList{});
}

}  // namespace quorvane
