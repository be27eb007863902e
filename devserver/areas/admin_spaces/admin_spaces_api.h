#pragma once
// The administrators' view of every space: the whole directory in one
// answer, and the bulk actions over it (archive, visibility, template and the
// permanent delete, which a dry run prices first). Administrators only, reads
// included. A setting adds generated spaces for measuring the directory.
#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

#include <nlohmann/json.hpp>

namespace quorvane::devserver {

class MemberStore;
struct SpaceStore;
struct StoredSpace;
struct PostStore;
struct InviteStore;
struct PollStore;

struct AdminSpacesStore {
    // Numbers the audit entries of bulk actions.
    RecordedValue<int> nextAudit;
    void recordChangesIn(UndoLog& undo) { nextAudit.recordChangesIn(undo); }
};

class AdminSpacesApi : public Area {
public:
    // At most this many ids in one bulk call.
    static constexpr std::size_t kMaxBulkIds = 500;
    static std::vector<AreaSetting> settings();

    explicit AdminSpacesApi(AreaContext& context);
    std::string name() const override { return "admin_spaces"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    nlohmann::ordered_json recordOf(const StoredSpace& space) const;
    nlohmann::ordered_json childRowCounts(const std::string& spaceId) const;
    ApiReply bulk(const ApiRequest& request);
    void hardDelete(const std::string& spaceId);

    AdminSpacesStore& audit_;
    SpaceStore& spaces_;
    PostStore& posts_;
    InviteStore& invites_;
    PollStore& polls_;
    const MemberStore& members_;
    Clock clock_;
    int extraSpaces_ = 0;
};

}  // namespace quorvane::devserver
