#pragma once
// One row of the merged practice search list: a known practice or a place
// suggestion, with the member's membership in it when he holds one.
#include <optional>
#include <string>

#include "app/models/organization/organization_membership_model.h"
#include "app/models/practice/practice_search_results.h"

namespace quorvane {

struct UnifiedPracticeItem {
    std::string id;
    std::string name;
    std::optional<std::string> city;
    std::optional<std::string> state;
    std::optional<std::string> formattedAddress;
    bool isExistingPractice = false;
    std::optional<OrganizationMembershipModel> existingRelationship;
    std::optional<PracticeModel> practice;
    std::optional<GooglePlaceSuggestion> googleSuggestion;

    // name + "|" + state (the row's, else the one in its address), or the
    // name alone; neither is normalised.
    std::string groupingKey() const;
    // Presence counts, not content: an empty city still gives ", TX".
    std::string locationSummary() const;
};

}  // namespace quorvane
