#pragma once
// One space as the administrators' directory lists it: a flat record with
// the owner's name and address and the member count.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/time/date_time.h"

namespace quorvane {

struct AdminSpaceModel {
    std::string id;
    std::string name = "(unnamed)";
    std::optional<std::string> type;
    std::optional<std::string> templateId;
    bool isPrivate = false;
    std::optional<std::string> ownerOrganizationId;
    std::optional<std::string> ownerEmail;
    std::optional<std::string> ownerName;
    std::int64_t memberCount = 0;
    // None when the answer gave no readable time: such a space is of unknown
    // age, never "made now".
    std::optional<platform::DateTime> createdAt;
    std::optional<platform::DateTime> archivedAt;

    // "id" is required; every other key may be absent or null. A value of
    // the wrong kind throws; a time that does not parse reads as none.
    static AdminSpaceModel fromJson(const nlohmann::ordered_json& json);

    // The "dental_school" template, or no template and the dental-school type.
    bool isDentalSchool() const;

    bool operator==(const AdminSpaceModel&) const = default;
};

}  // namespace quorvane
