#pragma once
// A registry address turned into coordinates through the backend's place
// search: the first prediction's details. Never fails: none instead.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>

#include "platform/async/future.h"

namespace platform {
class Vexo;
}

namespace quorvane {

class NPILocationService {
public:
    static constexpr platform::Duration kStepLimit = std::chrono::seconds(10);

    explicit NPILocationService(std::shared_ptr<platform::Vexo> api);
    // {"place_id", "latitude", "longitude", "formatted_address", "name",
    // "address_components"}, or none.
    platform::Future<std::optional<nlohmann::ordered_json>> geocodeNPIAddress(std::string address1, std::string city,
                                                                              std::string postalCode,
                                                                              std::string state);

private:
    std::shared_ptr<platform::Vexo> api_;
};

}  // namespace quorvane
