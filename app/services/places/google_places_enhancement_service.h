#pragma once
// What the place record of a practice address adds to it (name, place id,
// phone, website, coordinates, rating, hours), as the flat object that NPI
// location enrichment applies. Never fails: any failure answers nothing.
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

#include "app/services/npi/npi_provider_info.h"
#include "platform/async/future.h"

namespace platform {
class Vexo;
}

namespace quorvane {

class GooglePlacesEnhancementService {
public:
    static constexpr platform::Duration kAbandonAfter = std::chrono::seconds(20);

    explicit GooglePlacesEnhancementService(std::shared_ptr<platform::Vexo> api);

    // Nothing, without a request, when a part of the address is missing.
    platform::Future<std::optional<nlohmann::ordered_json>> enhancePracticeLocationFromNPI(
        NPIPracticeLocation location);

    // The result built from an answer, or nothing when it did not enhance.
    static std::optional<nlohmann::ordered_json> resultFrom(const nlohmann::ordered_json& answer);

private:
    std::shared_ptr<platform::Vexo> api_;
};

}  // namespace quorvane
