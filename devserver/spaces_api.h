#pragma once
// The spaces area: two public spaces and a private one, seeded with their
// members, and the "space" resource whose member role routes of other areas
// may ask for. No routes of its own yet.
#include "devserver/area.h"
#include "devserver/member_store.h"
#include "devserver/space_store.h"

namespace quorvane::devserver {

class SpacesApi : public Area {
public:
    explicit SpacesApi(AreaContext& context);
    std::string name() const override { return "spaces"; }
    void seed(const SeedOptions& options) override;
    void addRoleResolvers(AccessGate& gate) override;

private:
    SpaceStore& spaces_;
    const MemberStore& members_;
};

// The stable id of a seeded space ("endo-forum").
std::string demoSpaceId(std::string_view name);

}  // namespace quorvane::devserver
