#pragma once
// The platform statistics administrators read: counts of members, spaces,
// posts by kind, comments and likes, taken from the other areas' parts of
// the store at the moment of the request, and the messages of the chat
// area. Nothing is seeded.
#include "devserver/server/area.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

class AnalyticsApi : public Area {
public:
    explicit AnalyticsApi(AreaContext& context);
    std::string name() const override { return "analytics"; }
    void addRoutes(Router& router) override;

private:
    ApiReply platformStats(const ApiRequest& request) const;

    Store& store_;
};

}  // namespace quorvane::devserver
