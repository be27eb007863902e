#pragma once
// A school of the dental-school directory, as far as the e-mail school
// detection and the application wizard read it.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace vorn::v1 {
class DentalSchool;
}

namespace quorvane {

struct DentalSchoolModel {
    std::string id;
    std::string name;
    std::optional<std::string> shortName;
    std::optional<std::string> city;
    std::optional<std::string> state;
    // The directory's own location text, when it sends one.
    std::optional<std::string> location;

    // The location the wizard shows: the directory's text, else "City, ST",
    // else whichever of the two is known.
    std::string locationText() const;

    // Missing or mistyped fields read as empty.
    static DentalSchoolModel fromJson(const nlohmann::ordered_json& json);
    static DentalSchoolModel fromProto(const vorn::v1::DentalSchool& school);

    bool operator==(const DentalSchoolModel&) const = default;
};

}  // namespace quorvane
