#pragma once
// The watermarks area: the marks that spaces' logos lend to exported case
// cards. A member's catalogue holds the marks of the spaces they belong to
// that they may use (their managers always, members once approved), each
// saying whether the member may approve it; only the managers of the
// mark's space (or an administrator) switch its approval for members. The
// "watermark" role resolver names them by mark id.
#include "devserver/areas/spaces/space_store.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

#include <nlohmann/json.hpp>

namespace quorvane::devserver {

struct StoredWatermark {
    std::string id;
    std::string name;
    std::string spaceId;
    // The space, or the organization, that owns the logo.
    std::string ownerId;
    bool approvedForMembers = false;
};

struct WatermarkStore {
    RecordedList<StoredWatermark> marks;
    void recordChangesIn(UndoLog& undo) { marks.recordChangesIn(undo); }
};

class WatermarksApi : public Area {
public:
    explicit WatermarksApi(AreaContext& context);
    std::string name() const override { return "watermarks"; }
    void seed(const SeedOptions& options) override;
    void addRoleResolvers(AccessGate& gate) override;
    void addRoutes(Router& router) override;

private:
    ApiReply catalog(const ApiRequest& request) const;
    ApiReply setApproval(const ApiRequest& request);
    std::optional<std::size_t> placeOf(const std::string& id) const;
    nlohmann::ordered_json recordOf(const StoredWatermark& mark, bool canApprove) const;

    WatermarkStore& marks_;
    const SpaceStore& spaces_;
};

// The stable id of a seeded mark ("implant-study-club").
std::string demoWatermarkId(std::string_view name);

}  // namespace quorvane::devserver
