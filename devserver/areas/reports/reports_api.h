#pragma once
// The reports area: a member reports a case or a job listing to the
// service's moderators (one report per member and target; a repeat answers
// the first), at most five new reports a minute; administrators list them.
// Nothing is seeded. The local backend keeps no job listings, so a report
// of one answers 404.
#include "devserver/server/area.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

#include <nlohmann/json.hpp>

namespace quorvane::devserver {

struct ReportStore {
    // {"id","targetType","targetId","reason","details","reporterId","createdAt","createdAtSeconds"}
    RecordedList<nlohmann::ordered_json> reports;
    RecordedValue<std::int64_t> nextId{1};

    void recordChangesIn(UndoLog& undo) {
        reports.recordChangesIn(undo);
        nextId.recordChangesIn(undo);
    }
};

class ReportsApi : public Area {
public:
    explicit ReportsApi(AreaContext& context);
    std::string name() const override { return "reports"; }
    void addRoutes(Router& router) override;

    static constexpr int kPerMinute = 5;
    static constexpr std::size_t kMaxDetails = 2000;

private:
    ApiReply create(const ApiRequest& request);
    ApiReply list(const ApiRequest& request) const;

    ReportStore& reports_;
    const PostStore& posts_;
    Clock clock_;
};

}  // namespace quorvane::devserver
