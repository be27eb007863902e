#pragma once
// The practices the backend knows, one store for the practice search,
// create-or-link, a chain's locations, the NPI import and the link check;
// a member's relationship with a practice is a membership of the
// organizations area, written through it. The search adds place suggestions of
// the places gazetteer, and two places of its own: a bakery and a practice
// already known (its place id is a stored practice's). Seeds: the Lakeside
// Dental chain of three Michigan locations (the demo member at Ypsilanti),
// Grace Liu's Liu Dental Group chain (Downtown its head, Bellevue and
// Fremont), two Lone Star Smiles in Texas, Mobile Dental Care without a
// city, the practices the NPI records' members already own, and Kerrytown
// Dental Associates, where the demo member was a partner (the memberships
// are the organizations area's seeds). Ids come from names
// (practiceId("lakeside-dental-saline")).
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

// The practices alone: the members' relationships with them are
// memberships of the organizations area's store.
struct PracticeStore {
    RecordedList<StoredPractice> practices;

    void recordChangesIn(UndoLog& undo) { practices.recordChangesIn(undo); }
    const StoredPractice* practice(const std::string& id) const;
};

// The snake_case record the practice routes answer with.
nlohmann::ordered_json practiceJson(const StoredPractice& p);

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

    PracticeStore& store_;
    Store& stores_;
};

}  // namespace quorvane::devserver
