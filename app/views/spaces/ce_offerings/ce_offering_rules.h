#pragma once
// CE offerings of a space: who may run them, which spaces offer them, the
// new offering's checks and the body it is created with, and how hours read.
#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>

#include "app/models/space/space_model.h"

namespace quorvane {

// Owners and admins of the space.
bool ceOfferingsCanManage(const SpaceModel& space);
// A study club, or a space owned by a professional organization.
bool ceOfferingsEligible(const SpaceModel& space, const std::optional<std::string>& ownerOrganizationType);

// Digits with at most one point ("1.5", "3", ".5", "2."), blanks around
// allowed; finite. None for anything else: "nan", "inf", "1e3", "0x10",
// signs and grouping are refused.
std::optional<double> parseCeHours(const std::string& text);
// A whole number without decimals, else two decimals without trailing zeros.
std::string formatHours(double hours);

struct CeOfferingDraft {
    std::string title;
    std::string sponsor;
    std::string instructors;
    std::string location;
    std::optional<std::string> heldOn;
    std::string hours;
    std::string category = "clinical";
    std::string approvalRef;
    std::string signerName;

    std::optional<double> hoursValue() const { return parseCeHours(hours); }
    // JSON key to message, for every field that fails.
    std::map<std::string, std::string> validate() const;
    // The create body; only for a draft that validates.
    nlohmann::ordered_json toJson() const;
};

}  // namespace quorvane
