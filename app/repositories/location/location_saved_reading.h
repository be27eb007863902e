#pragma once
// A saved location of the gRPC contract in the JSON form of the REST API,
// and the location's JSON as the contract's create and update requests.
#include <nlohmann/json.hpp>

#include <string>

#include "vorn/v1/location_service.pb.h"

namespace quorvane {

nlohmann::ordered_json savedLocationJson(const vorn::v1::SavedLocation& saved);
vorn::v1::CreateLocationRequest createLocationRequest(const nlohmann::ordered_json& location);
vorn::v1::UpdateLocationRequest updateLocationRequest(const std::string& locationId,
                                                      const nlohmann::ordered_json& location);

}  // namespace quorvane
