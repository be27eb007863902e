#pragma once
// The posts area: the seeded demo cases and the "post" resource whose
// owner role routes of other areas may ask for. No routes of its own yet.
#include "devserver/area.h"
#include "devserver/post_store.h"

namespace quorvane::devserver {

class MemberStore;

class PostsApi : public Area {
public:
    explicit PostsApi(AreaContext& context);
    std::string name() const override { return "posts"; }
    void seed(const SeedOptions& options) override;
    void addRoleResolvers(AccessGate& gate) override;

private:
    PostStore& posts_;
    const MemberStore& members_;
};

// The stable id of a seeded demo case ("crown-upper-molar").
std::string demoCaseId(std::string_view name);

}  // namespace quorvane::devserver
