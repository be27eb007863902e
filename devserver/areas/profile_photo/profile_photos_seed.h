#pragma once
// The profile photos of a few demo members, so avatars, owner cards and
// user tiles show pictures: square pictures drawn with cairo, stored as photos
// whose parent is the member (served by the photos area's routes, signed
// afresh on every read). It adds no routes of its own.
#include <string>
#include <vector>

#include "devserver/server/area.h"
#include "devserver/areas/photo/photo_store.h"

namespace quorvane::devserver {

class ProfilePhotosSeed : public Area {
public:
    explicit ProfilePhotosSeed(AreaContext& context);
    std::string name() const override { return "profile_photos"; }
    void seed(const SeedOptions& options) override;

    // The seeded members, by stable name ("dana-reyes", ...).
    static std::vector<std::string> memberNames();
    static std::string photoIdOf(const std::string& memberName);

private:
    PhotoStore& photos_;
    Clock clock_;
};

}  // namespace quorvane::devserver
