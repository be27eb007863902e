#pragma once
// The network rosters: the members who share a residency programme, a
// dental school, a specialty, a city or an organization with a profile,
// listed only when they opted in to being discoverable, a page at a time.
// Every route needs a signed-in member, who is never in their own list.
//
// `--network-rosters on|off` switches the lists; off answers
// "available": false with no people.
#include <string>
#include <vector>

#include "devserver/areas/user/member_store.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

class NetworkApi : public Area {
public:
    explicit NetworkApi(AreaContext& context);
    static std::vector<AreaSetting> settings();
    std::string name() const override { return "network"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    ApiReply roster(const ApiRequest& request) const;

    MemberStore& members_;
    bool available_ = true;
};

}  // namespace quorvane::devserver
