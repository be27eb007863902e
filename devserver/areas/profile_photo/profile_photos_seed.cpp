#include "devserver/areas/profile_photo/profile_photos_seed.h"

#include "devserver/server/clock.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

namespace {

// The seeded members, each with its own field colour.
constexpr std::pair<const char*, double> kPortraits[] = {
    {"dana-reyes", 0.0},
    {"marcus-chen", 1.0},
    {"sam-okafor", 1.6},
    {"grace-liu", 2.2},
};

}  // namespace

ProfilePhotosSeed::ProfilePhotosSeed(AreaContext& context)
    : photos_(context.store.part<PhotoStore>()), clock_(context.clock ? context.clock : Clock(systemNow)) {}

std::vector<std::string> ProfilePhotosSeed::memberNames() {
    std::vector<std::string> out;
    for (const auto& [member, hue] : kPortraits) out.emplace_back(member);
    return out;
}

std::string ProfilePhotosSeed::photoIdOf(const std::string& memberName) { return demoId("profile-photo", memberName); }

void ProfilePhotosSeed::seed(const SeedOptions&) {
    for (const auto& [member, hue] : kPortraits) {
        const std::string owner = demoMemberId(member);
        // Drawn like the other seed photos, square; tiers made as on upload.
        StoredPhoto p = drawnSeedPhoto(photoIdOf(member), owner, owner, 0, hue, 512, 512, clock_());
        const std::string id = p.id;
        photos_.photos.set(id, std::move(p));
    }
}

}  // namespace quorvane::devserver
