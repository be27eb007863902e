#pragma once
// The CE-offerings area: the meetings a space records for continuing
// education, who attended, and the certificates issued for them. The
// space's members read its offerings; its managers (or an administrator)
// create them, set the attendees, issue certificates and fetch their links.
// A setting answers the whole family 503 as a vault that is not there.
#include "devserver/areas/spaces/space_store.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

#include <nlohmann/json.hpp>

namespace quorvane::devserver {

struct StoredCeAttendee {
    std::string userId;
    // As the roster named them when they were ticked.
    std::string name;
};

struct StoredCeOffering {
    std::string id;
    std::string spaceId;
    std::string title;
    std::string sponsor;
    std::string instructors;
    std::optional<std::string> location;
    std::string heldOn;
    double hours = 0;
    std::string category = "clinical";
    std::optional<std::string> approvalRef;
    std::string signerName;
    std::optional<std::string> issuedAt;
    std::vector<StoredCeAttendee> attendees;
};

struct CeOfferingStore {
    RecordedList<StoredCeOffering> offerings;
    RecordedValue<int> nextNumber;
    void recordChangesIn(UndoLog& undo) {
        offerings.recordChangesIn(undo);
        nextNumber.recordChangesIn(undo);
    }
};

class CeOfferingsApi : public Area {
public:
    static std::vector<AreaSetting> settings();

    explicit CeOfferingsApi(AreaContext& context);
    std::string name() const override { return "ce_offerings"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    nlohmann::ordered_json recordOf(const StoredCeOffering& offering) const;
    std::optional<std::size_t> placeOf(const ApiRequest& request) const;
    ApiReply list(const ApiRequest& request) const;
    ApiReply one(const ApiRequest& request) const;
    ApiReply create(const ApiRequest& request);
    ApiReply setAttendees(const ApiRequest& request);
    ApiReply issue(const ApiRequest& request);
    ApiReply certificateUrl(const ApiRequest& request) const;

    CeOfferingStore& offerings_;
    const SpaceStore& spaces_;
    Clock clock_;
    bool unavailable_ = false;
};

// The stable id of a seeded offering ("implant-guided-surgery").
std::string demoCeOfferingId(std::string_view name);

}  // namespace quorvane::devserver
