#pragma once
// The blocks area: the acting member's block list, a block and an unblock.
// A block ends the follows and the pending connect requests between the
// two members, both ways. Only the token's member's own list is ever read
// or changed. Seed: Grace Liu has blocked Sam Okafor.
#include <nlohmann/json.hpp>

#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/area.h"
#include "devserver/server/clock.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

struct BlockStore {
    // {"blockerId", "blockedId", "createdAt"}
    RecordedList<nlohmann::ordered_json> blocks;
    void recordChangesIn(UndoLog& undo) { blocks.recordChangesIn(undo); }
};

class BlocksApi : public Area {
public:
    explicit BlocksApi(AreaContext& context);
    std::string name() const override { return "blocks"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    ApiReply list(const ApiRequest& request) const;
    ApiReply block(const ApiRequest& request);
    ApiReply unblock(const ApiRequest& request);

    BlockStore& blocks_;
    FollowStore& follows_;
    const MemberStore& members_;
    Clock clock_;
};

}  // namespace quorvane::devserver
