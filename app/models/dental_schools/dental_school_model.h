#pragma once
// A school of the backend's dental-school directory, read from its REST
// record (snake_case keys) or from the reference service's message.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "platform/time/date_time.h"

namespace vorn::v1 {
class DentalSchool;
}

namespace quorvane {

class InstitutionType {
public:
    // The names are keywords, hence the trailing underscore.
    enum class Value : unsigned char { public_, private_ };
    using enum Value;

    constexpr InstitutionType(Value v) noexcept : value_(v) {}
    constexpr operator Value() const noexcept { return value_; }

    // "public" or "private", as the directory sends it.
    std::string_view wire() const noexcept;
    // "Public" or "Private", under a school in the pickers.
    std::string_view display() const noexcept;
    // "InstitutionType.public"
    std::string toString() const;
    // The value whose wire text equals `text` exactly; `public` otherwise.
    static InstitutionType fromString(std::string_view text);

private:
    Value value_;
};

struct DentalSchoolModel {
    std::string id;
    std::string name;
    std::optional<std::string> shortName;
    std::string city;
    std::string state;
    std::string country = "United States";
    std::optional<std::string> website;
    std::optional<std::string> address;
    std::optional<InstitutionType> institutionType;
    std::optional<int> establishedYear;
    std::optional<std::string> accreditationBody;
    std::optional<std::string> accreditationStatus;
    bool isActive = true;
    platform::DateTime createdAt;
    platform::DateTime updatedAt;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<std::string> placeId;
    std::optional<platform::DateTime> geocodedAt;
    std::optional<std::string> geocodingStatus;

    // "City, ST", whichever of the two is known, else "Location not available".
    std::string locationString() const;
    // The same text; kept for the e-mail school detection's callers.
    std::string locationText() const { return locationString(); }

    // Throws on a missing required key, a value of the wrong type or a time
    // that does not parse.
    static DentalSchoolModel fromJson(const nlohmann::ordered_json& json);
    static DentalSchoolModel fromProto(const vorn::v1::DentalSchool& school);
    // The twenty keys, in the record's order.
    nlohmann::ordered_json toJson() const;

    bool operator==(const DentalSchoolModel&) const = default;
};

}  // namespace quorvane
