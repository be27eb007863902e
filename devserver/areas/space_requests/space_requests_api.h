#pragma once
// The space-requests area: members ask the platform for a new space (the
// organisation's name and type, a contact address, the expected size, a
// message); the platform's staff follow the requests up. Any signed-in
// member may ask; one member may ask a few times a day (a setting), and a
// setting refuses every request with a 429 that carries no text.
// Administrators list the requests, record how far each has got (status
// and notes) and approve one, which makes its space with the requester as
// the owner.
#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

#include <nlohmann/json.hpp>

namespace quorvane::devserver {

struct StoredSpaceRequest {
    std::string id;
    std::string requesterUserId;
    std::string orgName;
    std::optional<std::string> orgType;
    std::string contactEmail;
    std::optional<std::int64_t> expectedMembers;
    std::optional<std::string> message;
    std::string status = "pending";
    std::optional<std::string> notes;
    std::optional<std::int64_t> contactedAt;
    std::optional<std::int64_t> closedAt;
    std::optional<std::string> spaceId;  // the space an approval made
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
};

struct SpaceRequestStore {
    RecordedList<StoredSpaceRequest> requests;
    void recordChangesIn(UndoLog& undo) { requests.recordChangesIn(undo); }
};

class SpaceRequestsApi : public Area {
public:
    static constexpr std::int64_t kWindowSeconds = 24 * 60 * 60;
    static std::vector<AreaSetting> settings();

    explicit SpaceRequestsApi(AreaContext& context);
    std::string name() const override { return "space_requests"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

    static nlohmann::ordered_json recordOf(const StoredSpaceRequest& request);

private:
    ApiReply create(const ApiRequest& request);
    ApiReply list(const ApiRequest& request) const;
    ApiReply update(const ApiRequest& request);
    ApiReply approve(const ApiRequest& request);
    StoredSpaceRequest* find(const std::string& id);

    Store& store_;
    SpaceRequestStore& requests_;
    Clock clock_;
    int limit_ = 3;
    bool refuseAll_ = false;
};

}  // namespace quorvane::devserver
