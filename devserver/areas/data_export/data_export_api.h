#pragma once
// The data export area: a member asks for an archive of their own data at
// most once a (UTC) day and reads how the latest one stands. An export is
// "pending" for its first minute, then "ready" with a download link that
// runs out a week after it was asked for. Only the token's member's own
// export is ever read or asked for.
#include <nlohmann/json.hpp>

#include "devserver/server/area.h"
#include "devserver/server/clock.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

struct DataExportStore {
    // {"memberId", "requestedAt"} (seconds), the latest per member.
    RecordedList<nlohmann::ordered_json> exports;
    void recordChangesIn(UndoLog& undo) { exports.recordChangesIn(undo); }
};

class DataExportApi : public Area {
public:
    explicit DataExportApi(AreaContext& context);
    std::string name() const override { return "data_export"; }
    void addRoutes(Router& router) override;

    static constexpr std::int64_t kPendingSeconds = 60;
    static constexpr std::int64_t kLinkLifetimeSeconds = 7 * 24 * 3600;

private:
    ApiReply request(const ApiRequest& request);
    ApiReply latest(const ApiRequest& request) const;
    const nlohmann::ordered_json* latestOf(const std::string& memberId) const;

    DataExportStore& exports_;
    Clock clock_;
};

}  // namespace quorvane::devserver
