#pragma once
// The members' own locations: home, practices, event venues and job-search
// areas. A member reads and writes only his own; another member's location
// answers 404 as if it did not exist. Over REST (GET and POST "/locations",
// PUT "/locations/:id", PATCH "/locations/:id/primary") and over gRPC
// (vorn.v1.LocationService), both through the functions below.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

struct StoredLocation {
    // The location as the REST API writes it, every key present.
    nlohmann::ordered_json json;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    std::string id() const { return json.value("id", ""); }
    std::string owner() const { return json.value("user_id", ""); }
};

struct LocationStore {
    RecordedList<StoredLocation> locations;
    RecordedValue<std::int64_t> serial;

    void recordChangesIn(UndoLog& undo) {
        locations.recordChangesIn(undo);
        serial.recordChangesIn(undo);
    }
};

// A refused write: the field at fault ("city") and why.
struct LocationFault {
    std::string field;
    std::string message;
};

// The member's locations in the order they were made.
std::vector<const StoredLocation*> locationsOf(const LocationStore& store, const std::string& member);
// The place of the member's location `id`, or none (also for another's).
std::optional<std::size_t> ownLocation(const LocationStore& store, const std::string& member, const std::string& id);
// Each checks the fields of `body` first and changes nothing on a fault.
std::optional<LocationFault> createLocationFor(LocationStore& store, const std::string& member,
                                               const nlohmann::ordered_json& body, std::int64_t now,
                                               std::size_t& place);
std::optional<LocationFault> updateLocationAt(LocationStore& store, std::size_t place,
                                              const nlohmann::ordered_json& body, std::int64_t now);
// Answers whether it was primary already.
bool makePrimaryAt(LocationStore& store, std::size_t place, std::int64_t now);

namespace location_methods {
inline constexpr const char* kLocationService = "vorn.v1.LocationService";
inline constexpr const char* kListLocations = "/vorn.v1.LocationService/ListLocations";
inline constexpr const char* kCreateLocation = "/vorn.v1.LocationService/CreateLocation";
inline constexpr const char* kUpdateLocation = "/vorn.v1.LocationService/UpdateLocation";
inline constexpr const char* kSetPrimaryLocation = "/vorn.v1.LocationService/SetPrimaryLocation";
}  // namespace location_methods

class LocationsApi : public Area {
public:
    explicit LocationsApi(AreaContext& context);
    std::string name() const override { return "locations"; }
    void seed(const SeedOptions& options) override;
    void addRoleResolvers(AccessGate& gate) override;
    void addRoutes(Router& router) override;
    void addGrpc(GrpcServices& services) override;

private:
    ApiReply list(const ApiRequest& request) const;
    ApiReply create(const ApiRequest& request);
    ApiReply update(const ApiRequest& request);
    ApiReply setPrimary(const ApiRequest& request);

    LocationStore& store_;
    Clock clock_;
};

}  // namespace quorvane::devserver
