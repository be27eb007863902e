#pragma once
// An organization a member can be affiliated with: a practice, a dental
// school, a DSO above several practices, a residency, an academic
// institution or a professional body. Organizations form a tree through
// their parent id. Read snake_case first, written snake_case only.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/time/date_time.h"

namespace quorvane {

class OrganizationType {
public:
    enum class Value : std::uint8_t {
        privatePractice, dentalSchool, dso, residencyProgram, specialtyPractice, groupPractice,
        academicInstitution, professionalOrganization,
    };
    using enum Value;
    static constexpr std::size_t count = 8;

    constexpr OrganizationType(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }

    // "private_practice"
    std::string_view value() const noexcept;
    // "Private Practice"
    std::string_view label() const noexcept;
    // "OrganizationType.dso"
    std::string toString() const;
    // Exactly one of the eight wire texts; anything else throws
    // UnknownOrganizationType.
    static OrganizationType fromValue(std::string_view text);

private:
    Value value_;
};

class UnknownOrganizationType : public std::invalid_argument {
public:
    explicit UnknownOrganizationType(std::string_view text);
};

struct OrganizationModel {
    std::string id;
    std::string name;
    OrganizationType organizationType = OrganizationType::privatePractice;
    std::optional<std::string> parentOrganizationId;
    std::optional<std::string> description;
    std::optional<std::string> addressLine1;
    std::optional<std::string> addressLine2;
    std::optional<std::string> city;
    std::optional<std::string> state;
    std::optional<std::string> postalCode;
    std::optional<std::string> country;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<std::string> googlePlaceId;
    std::optional<std::string> formattedAddress;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    std::optional<std::string> website;
    std::optional<platform::DateTime> createdAt;
    std::optional<platform::DateTime> updatedAt;
    std::int64_t childCount = 0;
    std::optional<std::int64_t> memberCount;
    // Where the organization came from; carried, never interpreted.
    std::optional<std::string> externalId;
    std::optional<std::string> externalType;
    std::optional<std::string> dataSource;
    std::optional<std::string> practiceNpi;
    // Its own address setting, whether the address is public once an
    // ancestor's setting applies, and which ancestor that is.
    bool addressPublic = false;
    bool addressPublicEffective = false;
    std::optional<std::string> addressPublicInheritedFrom;
    std::optional<std::string> addressPublicInheritedFromName;
    bool canEditAddressPublic = false;

    // Throws json_fields::JsonTypeError for a missing id or name or a value
    // of the wrong type, UnknownOrganizationType for an unknown type.
    static OrganizationModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    // The address parts that are present and not empty, joined by ", ".
    std::string fullAddress() const;
    // City and state, those present (empty counts as present), joined by ", ".
    std::string locationString() const;
    bool isPractice() const;
    // "OrganizationModel(id: …, name: …, type: <label>)"
    std::string toString() const;

    bool operator==(const OrganizationModel&) const = default;
    std::size_t hashCode() const;
};

}  // namespace quorvane
