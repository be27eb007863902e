#pragma once
// The photos area: the signed four-step upload (request, PUT to the storage
// listener, finalize), the photos of a parent, deletes, cover and order,
// and the profile photos of members (the "photo" of a member's record).
// Deletes, cover and order are the uploader's alone; every route needs a
// signed-in member. Signed URLs carry x-goog-date, x-goog-expires and an
// HMAC-SHA256 x-goog-signature under a key made for the run; reads also a
// signed response-cache-control, answered with Cache-Control and an ETag
// (304 on If-None-Match). Every read of a photo signs its URLs afresh.
#include <set>
#include <string>

#include "devserver/areas/chat/chat_store.h"
#include "devserver/server/area.h"
#include "devserver/areas/comments/comment_store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/areas/pledge/attestation_store.h"
#include "devserver/areas/enhance_preview/enhance_settings.h"
#include "devserver/areas/photo/photo_store.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/server/router.h"
#include "devserver/areas/photo/upload_controls.h"

namespace quorvane::devserver {

class DerivingWorkers;

class PhotosApi : public Area {
public:
    explicit PhotosApi(AreaContext& context);
    // "storage-url-lifetime": the seconds a signed storage URL stays good.
    static std::vector<AreaSetting> settings();
    // A storage PUT is paced, counted and failed on request (UploadControls)
    // before it takes the store's lock, so slow PUTs overlap.
    StorageAdmission storageAdmission() override;
    std::string name() const override { return "photos"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;
    void addStorageRoutes(Router& router) override;

    static constexpr std::size_t kMaxParentIds = 500;
    static constexpr std::int64_t kMaxUploadBytes = 20 << 20;
    static constexpr std::int64_t kUrlLifetime = 600;
    // The seeded photos whose signed URLs last this long: below the app's
    // renewal margin, so their addresses are always renewed before a fetch.
    static constexpr std::int64_t kShortUrlLifetime = 30;
    // What a signed read asks storage to answer as Cache-Control; signed
    // with the URL, so a client cannot change it.
    static constexpr const char* kReadCacheControl = "private, max-age=3600";

    // Photos are read as their parent is: a post's as the post, a member's
    // (the profile photos) by any member.
    void addRoleResolvers(AccessGate& gate) override;

private:
    // Who owns `parentId`: the only member who may add photos under it, and
    // who may remove any of them beside their uploaders. The member whose
    // photos or gallery they are, a post's or comment's author, a chat
    // message's sender, else the first uploader; nullopt for none yet.
    std::optional<std::string> parentOwner(const std::string& parentId) const;
    bool holdsParent(const std::string& parentId, const std::string& memberId) const;
    ApiReply byParents(const ApiRequest& request) const;
    ApiReply lastOfParent(const ApiRequest& request) const;
    ApiReply requestUpload(const ApiRequest& request);
    ApiReply finalize(const ApiRequest& request);
    ApiReply putObject(ApiRequest& request);
    ApiReply getObject(const ApiRequest& request) const;
    ApiReply one(const ApiRequest& request) const;
    ApiReply removeOne(const ApiRequest& request);
    ApiReply ofParent(const ApiRequest& request) const;
    ApiReply removeOfParent(const ApiRequest& request);
    ApiReply markPrimary(const ApiRequest& request);
    ApiReply reorder(const ApiRequest& request);
    // The check for burned-in text and the export authorisation, for a
    // member who may see the photo.
    ApiReply deidCheck(const ApiRequest& request) const;
    ApiReply authorizeExport(const ApiRequest& request) const;
    nlohmann::ordered_json deidResultOf(const StoredPhoto& photo) const;

    std::string sign(const std::string& method, const std::string& path, std::int64_t date) const;
    std::string signedUrl(const std::string& method, const std::string& path) const;
    bool signatureHolds(const ApiRequest& request) const;
    // The lifetime of a signed URL for that storage path.
    std::int64_t urlLifetimeOf(const std::string& path) const;
    nlohmann::ordered_json toJson(const StoredPhoto& photo) const;

    // Seeded results of the check by photo id; any other photo is clear
    // for the variant it is drawn as.
    std::map<std::string, nlohmann::ordered_json> deidResults_;
    // "photo-exports" off: every export is refused as turned off.
    bool exportsOn_ = true;
    const MemberStore& members_;
    PhotoStore& photos_;
    // The upload's three steps keep what they change here.
    const PostStore& posts_;
    const ChatStore& chats_;
    const CommentStore& comments_;
    const AttestationStore& attestations_;
    Clock clock_;
    std::function<std::string()> storageBaseUrl_;
    std::string signingKey_;
    std::shared_ptr<UploadControls> uploads_;
    std::int64_t maxUploadBytes() const;
    std::int64_t urlLifetime_;
    std::set<std::string> shortLivedPhotos_;
    EnhanceSettings enhance_;
    std::shared_ptr<DerivingWorkers> deriving_;
};

}  // namespace quorvane::devserver
