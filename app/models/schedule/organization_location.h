#pragma once
// One location of an organization (its main office, a satellite, a
// clinic) with its address, and one recurring schedule pattern of a
// membership: the weekdays it covers and its hours.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

class OrganizationLocationType {
public:
    enum class Value : std::uint8_t { main, satellite, clinic, office, other };
    using enum Value;

    constexpr OrganizationLocationType(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    std::string_view value() const noexcept;
    std::string_view label() const noexcept;
    // Exactly a wire text, else `other`.
    static OrganizationLocationType fromValue(std::string_view text);

private:
    Value value_;
};

struct OrganizationLocationModel {
    std::string id;
    std::string name;
    std::optional<OrganizationLocationType> locationType;
    std::optional<std::string> addressLine1;
    std::optional<std::string> addressLine2;
    std::optional<std::string> city;
    std::optional<std::string> state;
    std::optional<std::string> postalCode;
    bool isActive = true;

    // camelCase keys, snake_case accepted; needs "id" and "name". Throws
    // std::invalid_argument otherwise.
    static OrganizationLocationModel fromJson(const nlohmann::ordered_json& json);
    // City and state, those not empty, joined by ", ".
    std::string shortAddress() const;
    // Address lines, city, state and postal code, those not empty, joined by ", ".
    std::string fullAddress() const;
    bool operator==(const OrganizationLocationModel&) const = default;
};

struct SchedulePatternModel {
    std::string id;
    std::optional<std::string> name;
    bool isActive = true;
    // 0 = Sunday to 6 = Saturday.
    std::vector<int> daysOfWeek;
    std::optional<std::string> startTime;  // "HH:MM"
    std::optional<std::string> endTime;

    static SchedulePatternModel fromJson(const nlohmann::ordered_json& json);
    // "Mon, Wed, Fri · 08:00–17:00", led by the name when it has one.
    std::string summary() const;
    bool operator==(const SchedulePatternModel&) const = default;
};

}  // namespace quorvane
