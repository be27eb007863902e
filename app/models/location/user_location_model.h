#pragma once
// One of the signed-in member's places, as the locations API sends and
// receives it. Reading is strict about types; the type itself is read
// leniently.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time/date_time.h"

namespace quorvane {

class LocationType {
public:
    enum class Value { home, practice, event, jobSearchLocation };
    using enum Value;

    constexpr LocationType(Value value = practice) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }

    // Lower-cased, untrimmed; anything unknown (the empty text too) is a practice.
    static LocationType fromString(std::string_view text);
    // "home", "practice", "event", "job_search_area".
    std::string_view wireValue() const noexcept;
    // "LocationType.home".
    std::string toString() const;

private:
    Value value_;
};

struct UserLocationModel {
    std::optional<std::string> id;
    std::optional<std::string> userId;
    LocationType locationType = LocationType::practice;
    std::optional<std::string> addressLine1;
    std::optional<std::string> addressLine2;
    std::string city;
    std::string state;
    std::optional<std::string> postalCode;
    std::string country;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<std::string> googlePlaceId;
    bool isPrimary = false;
    bool isPublic = false;
    std::optional<std::string> practiceName;
    std::optional<std::string> practicePhone;
    std::optional<std::string> practiceWebsite;
    std::optional<platform::DateTime> createdAt;
    std::optional<platform::DateTime> updatedAt;

    // Throws std::invalid_argument for a value of the wrong type, a missing
    // type, city, state or country, or a time that does not parse.
    static UserLocationModel fromJson(const nlohmann::ordered_json& json);
    // All nineteen keys, nulls included.
    nlohmann::ordered_json toJson() const;

    struct Changes {
        std::optional<std::string> googlePlaceId;
        std::optional<bool> isPrimary;
        std::optional<double> latitude;
        std::optional<double> longitude;
        std::optional<std::string> practiceName;
        std::optional<std::string> practicePhone;
        std::optional<std::string> practiceWebsite;
    };
    // A field left out keeps its value: nothing can be cleared this way.
    UserLocationModel copyWith(const Changes& changes) const;

    // "123 Main St, Austin, TX, 78701, USA".
    std::string formattedAddress() const;
    std::string toString() const;

    // The place id and the two times take no part.
    friend bool operator==(const UserLocationModel& a, const UserLocationModel& b);
    std::size_t hashCode() const;
};

// One part of an address in title case; mixed case is kept as written.
std::string locationTitleCase(std::string_view text);

}  // namespace quorvane
