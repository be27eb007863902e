#pragma once
// The spaces area: two public spaces and a private one, seeded with their
// members, which the posts area asks who may read a space's posts. No routes
// of its own yet.
#include "devserver/server/area.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/areas/spaces/space_store.h"

namespace quorvane::devserver {

class SpacesApi : public Area {
public:
    explicit SpacesApi(AreaContext& context);
    std::string name() const override { return "spaces"; }
    void seed(const SeedOptions& options) override;

private:
    SpaceStore& spaces_;
    const MemberStore& members_;
};

// The stable id of a seeded space ("endo-forum").
std::string demoSpaceId(std::string_view name);

}  // namespace quorvane::devserver
