#pragma once
// The people search of discovery: members found by text over names,
// positions and schools, filtered by positions and schools, a page at a
// time with a cursor. Every route needs a signed-in member, who is never in
// their own results; internal accounts are never listed.
#include "devserver/server/area.h"
#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

class PeopleSearchApi : public Area {
public:
    explicit PeopleSearchApi(AreaContext& context);
    std::string name() const override { return "people_search"; }
    void addRoutes(Router& router) override;

private:
    ApiReply search(const ApiRequest& request) const;

    const MemberStore& members_;
    const FollowStore& follows_;
};

}  // namespace quorvane::devserver
