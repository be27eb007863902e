#pragma once
// The practices the backend knows and the members' memberships in them,
// one store for the practice search, create-or-link, a chain's locations,
// the NPI import and the link check. The search adds place suggestions of
// the places gazetteer, and two places of its own: a bakery and a practice
// already known (its place id is a stored practice's). Seeds: the Lakeside
// Dental chain of three Michigan locations (the demo member at Ypsilanti),
// Grace Liu's Liu Dental Group chain (Downtown its head, Bellevue and
// Fremont), two Lone Star Smiles in Texas, Mobile Dental Care without a
// city, the practices the NPI records' members already own, and Kerrytown
// Dental Associates, where the demo member was a partner. Ids come from
// names (practiceId("lakeside-dental-saline")).
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

std::string practiceId(std::string_view shortName);

struct StoredPractice {
    std::string id;
    std::string name;
    std::string address1;
    std::optional<std::string> city;
    std::optional<std::string> state;
    std::string postalCode;
    std::optional<std::string> googlePlaceId;
    std::optional<std::string> parentOrganizationId;
    int numberOfLocations = 1;
    std::optional<std::string> locationIdentifier;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<std::string> phone;
};

struct PracticeMembership {
    std::string id;
    std::string memberId;
    std::string practiceId;
    std::string relationshipType;  // owner, partner, associate, employee, past_employee, interested_in
    bool isCurrent = true;
    std::optional<std::string> title;
    std::optional<std::string> startDate;
    std::optional<std::string> endDate;
    std::string membershipScope = "single_location";
    std::vector<std::string> selectedLocationIds;
    // The member's timeline choices.
    bool displayOnProfile = true;
    bool timelineShowSeparately = false;
    // A role the relationship does not name (locum tenens); none: the relationship's.
    std::optional<std::string> roleType;
};

struct PracticeStore {
    RecordedList<StoredPractice> practices;
    RecordedList<PracticeMembership> memberships;

    void recordChangesIn(UndoLog& undo) {
        practices.recordChangesIn(undo);
        memberships.recordChangesIn(undo);
    }
    const StoredPractice* practice(const std::string& id) const;
};

// The snake_case record the practice routes answer with.
nlohmann::ordered_json practiceJson(const StoredPractice& p);
// A membership as the memberships list answers with it (the organizations
// area lists them).
nlohmann::ordered_json practiceMembershipJson(const PracticeStore& store, const PracticeMembership& m);

class PracticesApi : public Area {
public:
    explicit PracticesApi(AreaContext& context);
    std::string name() const override { return "practices"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    ApiReply search(const ApiRequest& request) const;
    ApiReply createOrLink(const ApiRequest& request);
    ApiReply chainLocations(const ApiRequest& request) const;
    ApiReply updateMembership(const ApiRequest& request);
    // The member's own memberships: a new one, and a role change that ends
    // one and starts the next.
    ApiReply addMembership(const ApiRequest& request);
    ApiReply transitionRole(const ApiRequest& request);
    // A change of role, dates, current flag, scope or organization.
    ApiReply updateMembershipFields(std::size_t place, const nlohmann::ordered_json& body);

    // A membership's timeline choices, in this area's or the organizations
    // area's memberships.
    ApiReply updateTimelineChoices(const ApiRequest& request, const nlohmann::ordered_json& body);

    PracticeStore& store_;
    Store& stores_;
};

}  // namespace quorvane::devserver
