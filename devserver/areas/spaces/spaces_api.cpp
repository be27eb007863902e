#include "devserver/areas/spaces/spaces_api.h"

#include "devserver/server/demo_seed.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

std::string demoSpaceId(std::string_view name) { return demoId("space", name); }

SpacesApi::SpacesApi(AreaContext& context)
    : spaces_(context.store.part<SpaceStore>()), members_(context.store.part<MemberStore>()) {}

// Sam Okafor belongs to neither private space, so he is the one refused.
void SpacesApi::seed(const SeedOptions&) {
    struct Seed {
        const char* name;
        const char* title;
        bool isPrivate;
        std::vector<const char*> members;
    };
    const Seed seeds[] = {
        {"endo-forum", "Endodontics Forum", false, {"dana-reyes", "marcus-chen", "priya-natarajan", "sam-okafor"}},
        {"restorative-circle", "Restorative Circle", false, {"dana-reyes", "grace-liu", "helen-brooks"}},
        {"implant-study-club", "Implant Study Club", true, {"dana-reyes", "marcus-chen"}},
    };
    for (const Seed& s : seeds) {
        StoredSpace space{demoSpaceId(s.name), s.title, s.isPrivate, {}};
        for (const char* m : s.members) space.memberIds.push_back(seededMemberId(members_, m));
        spaces_.spaces.push_back(std::move(space));
    }
}

}  // namespace quorvane::devserver
