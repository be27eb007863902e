#pragma once
// The profile credentials area: the licences, certifications and degrees a
// member shows on the profile, under "/api/user-profiles/credentials". Only
// the token's member's own are ever read or changed; another member's id
// answers 404 as an unknown one. Seed: Dana Reyes's DDS linked to her
// school, a licence whose number is masked, and one imported from NPI.
#include <nlohmann/json.hpp>

#include "devserver/server/area.h"
#include "devserver/server/clock.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

struct ProfileCredentialStore {
    // The client's record (camelCase) with "ownerId".
    RecordedList<nlohmann::ordered_json> credentials;
    RecordedValue<std::int64_t> nextId{1};
    void recordChangesIn(UndoLog& undo) {
        credentials.recordChangesIn(undo);
        nextId.recordChangesIn(undo);
    }
};

class ProfileCredentialsApi : public Area {
public:
    explicit ProfileCredentialsApi(AreaContext& context);
    std::string name() const override { return "profile_credentials"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    ApiReply list(const ApiRequest& request) const;
    ApiReply create(const ApiRequest& request);
    ApiReply update(const ApiRequest& request);
    ApiReply remove(const ApiRequest& request);
    // The place of the acting member's credential :id; none for anyone else's.
    std::optional<std::size_t> ownPlace(const ApiRequest& request) const;

    ProfileCredentialStore& store_;
    Clock clock_;
};

}  // namespace quorvane::devserver
