#pragma once
// The avatar import area: the Google account pictures of a few demo
// members, previewed as bytes and imported as the member's profile photo
// (a finalized photo whose parent is the member, and the member record's
// "photo"). Which members have one is also what the sign-in methods
// answer as `google_picture_available`.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devserver/server/area.h"
#include "devserver/server/store.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

class DerivedObjects;
class MemberStore;
struct PhotoStore;

struct AvatarImportStore {
    // Member id to the picture, drawn (its "original" JPEG) on first read.
    RecordedMap<std::string, std::shared_ptr<const DerivedObjects>> googlePictures;
    RecordedValue<std::uint64_t> imports;

    void recordChangesIn(UndoLog& undo) {
        googlePictures.recordChangesIn(undo);
        imports.recordChangesIn(undo);
    }
};

// Whether `memberId` has a Google picture in `store`.
bool hasGooglePicture(Store& store, const std::string& memberId);

class AvatarImportApi : public Area {
public:
    explicit AvatarImportApi(AreaContext& context);
    std::string name() const override { return "avatar_import"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

    // The seeded members with a Google picture, by stable name.
    static std::vector<std::string> membersWithGooglePicture();

private:
    ApiReply preview(const ApiRequest& request) const;
    ApiReply importPhoto(const ApiRequest& request);
    // The member's Google picture as JPEG, drawn now if it is the first
    // read; null for a member without one.
    std::shared_ptr<const std::string> googlePictureOf(const std::string& memberId) const;

    AvatarImportStore& store_;
    MemberStore& members_;
    PhotoStore& photos_;
    Clock clock_;
    std::function<std::string()> storageBaseUrl_;
};

}  // namespace quorvane::devserver
