#pragma once
// CE offerings of a space: who may run them, which spaces offer them, the
// new offering's checks and the body it is created with, and how hours read.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/credential_vault/vault_dates.h"
#include "app/models/organization/organization_model.h"
#include "app/models/space/enriched_space_member.h"
#include "app/models/space/space_model.h"
#include "app/providers/credentials/vault_providers.h"
#include "app/repositories/credentials/ce_offerings_api.h"

namespace quorvane {

// Owners and admins of the space.
bool ceOfferingsCanManage(const SpaceModel& space);
// A study club, or a space owned by a professional organization.
bool ceOfferingsEligible(const SpaceModel& space, std::optional<OrganizationType> ownerOrganizationType);

// Digits with at most one point ("1.5", "3", ".5", "2."), blanks around
// allowed; finite. None for anything else: "nan", "inf", "1e3", "0x10",
// signs and grouping are refused.
std::optional<double> parseCeHours(const std::string& text);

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

// The form's categories: "clinical" first, then the catalog's in its order
// (its label replacing a same id), and the chosen one always among them.
std::vector<std::pair<std::string, std::string>> ceCategoryChoices(const VaultCatalog* catalog,
                                                                   const std::string& chosen);

// The list card's line: date, hours and, once issued, " · Issued".
std::string ceOfferingListLine(const CeOffering& offering, const std::string& locale = {});
// The detail page's line: date, hours and sponsor.
std::string ceOfferingDetailLine(const CeOffering& offering, const std::string& locale = {});
std::string ceIssueQuestion(std::size_t selected, double hours);
// The display name, else the (preferred) first name with the last name,
// else "Member".
std::string ceMemberName(const EnrichedSpaceMember& member);

struct CeAttendeeRow {
    std::string userId;
    std::string name;
    // False for an attendee who has left the space.
    bool member = true;
    bool operator==(const CeAttendeeRow&) const = default;
};
// The members in their order, then the offering's attendees who are no
// longer members (named as the attendee record names them, else "Member"),
// so every selected id has a row to untick.
std::vector<CeAttendeeRow> ceAttendeeRows(const std::vector<EnrichedSpaceMember>& members,
                                          const std::vector<CeOfferingAttendee>& attendees);

}  // namespace quorvane
