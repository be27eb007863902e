#pragma once
// One location (office) of an organization with its address, coordinates
// and the schedule template new patterns at it start from.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time/date_time.h"

namespace quorvane {

class OrganizationLocationType {
public:
    enum class Value : std::uint8_t { main, satellite, hub, mobile, virtual_ };
    using enum Value;

    constexpr OrganizationLocationType(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    std::string_view value() const noexcept;
    std::string_view label() const noexcept;
    // "OrganizationLocationType.main".
    std::string toString() const;
    // Exactly a wire text, else `satellite`.
    static OrganizationLocationType fromValue(std::string_view text);

private:
    Value value_;
};

struct OrganizationLocationModel {
    std::string id;
    std::string organizationId;
    std::string name;
    std::optional<OrganizationLocationType> locationType;
    std::optional<std::string> googlePlaceId;
    std::optional<std::string> addressLine1;
    std::optional<std::string> addressLine2;
    std::optional<std::string> city;
    std::optional<std::string> state;
    std::optional<std::string> postalCode;
    std::optional<std::string> country;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<std::string> phone;
    // Held as received.
    std::optional<nlohmann::ordered_json> defaultScheduleTemplate;
    std::optional<std::string> hoursSource;
    std::optional<platform::DateTime> hoursLastSyncedAt;
    bool isActive = true;
    std::optional<platform::DateTime> createdAt;
    std::optional<platform::DateTime> updatedAt;

    // Needs "id", "organization_id" and "name"; throws std::invalid_argument
    // for a missing one or a value of the wrong type.
    static OrganizationLocationModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    // City and state, those not empty, joined by ", ".
    std::string shortAddress() const;
    // Address lines, city, state and postal code, those not empty, joined by ", ".
    std::string fullAddress() const;
    bool operator==(const OrganizationLocationModel&) const = default;
};

}  // namespace quorvane
