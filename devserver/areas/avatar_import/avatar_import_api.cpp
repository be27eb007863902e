#include "devserver/areas/avatar_import/avatar_import_api.h"

#include "devserver/server/access.h"
#include "devserver/server/demo_seed.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/areas/photo/photo_store.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"
#include "platform/image/image_codec.h"

namespace quorvane::devserver {

namespace {

// Imported photo ids were first made with this seed; they stay as they were.
constexpr const char* kAvatarImportIdSeed = "avatar-import";

using Json = nlohmann::ordered_json;

// The demo members whose Google account has a picture, each its own colour.
constexpr std::pair<const char*, double> kGooglePictures[] = {
    {"dana-reyes", 0.45},
    {"marcus-chen", 0.75},
};

ApiReply jpegReply(const std::string& bytes) {
    ApiReply reply;
    reply.body = bytes;
    reply.headers.push_back({"Content-Type", "image/jpeg"});
    return reply;
}

bool asksForGoogle(const ApiRequest& request, const std::optional<Json>& body) {
    if (body) {
        auto provider = body->find("provider");
        return provider != body->end() && provider->is_string() && provider->get<std::string>() == "google";
    }
    return request.queryValue("provider").value_or("") == "google";
}

}  // namespace

bool hasGooglePicture(Store& store, const std::string& memberId) {
    return store.part<AvatarImportStore>().googlePictures.count(memberId) > 0;
}

AvatarImportApi::AvatarImportApi(AreaContext& context)
    : store_(context.store.part<AvatarImportStore>()),
      members_(context.store.part<MemberStore>()),
      photos_(context.store.part<PhotoStore>()),
      clock_(context.clock ? context.clock : Clock(systemNow)),
      storageBaseUrl_(context.storageBaseUrl) {}

std::vector<std::string> AvatarImportApi::membersWithGooglePicture() {
    std::vector<std::string> out;
    for (const auto& [name, hue] : kGooglePictures) out.emplace_back(name);
    return out;
}

void AvatarImportApi::seed(const SeedOptions&) {
    for (const auto& [name, hue] : kGooglePictures) {
        const std::string member = demoMemberId(name);
        store_.googlePictures.set(member,
            drawnSeedPhoto(demoId("google-picture", name), member, member, 0, hue, 600, 600, clock_()).derived);
    }
}

std::shared_ptr<const std::string> AvatarImportApi::googlePictureOf(const std::string& memberId) const {
    auto picture = store_.googlePictures.find(memberId);
    if (picture == store_.googlePictures.end()) return nullptr;
    const PhotoObjects& drawn = picture->second->objects();
    auto original = drawn.find("original");
    return original == drawn.end() ? nullptr : original->second;
}

void AvatarImportApi::addRoutes(Router& router) {
    router.add("GET", "/users/me/avatar/import", Access::member(), [this](ApiRequest& r) { return preview(r); });
    router.add("POST", "/users/me/avatar/import", Access::member(), [this](ApiRequest& r) { return importPhoto(r); });
}

ApiReply AvatarImportApi::preview(const ApiRequest& request) const {
    if (!asksForGoogle(request, std::nullopt)) return invalidRequest("provider must be google.");
    const auto picture = googlePictureOf(request.memberId);
    if (!picture) return errorReply(404, "no_picture", "There is no Google picture for this account.");
    return jpegReply(*picture);
}

ApiReply AvatarImportApi::importPhoto(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    if (!asksForGoogle(request, body)) return invalidRequest("provider must be google.");
    const auto picture = googlePictureOf(request.memberId);
    if (!picture) return errorReply(404, "no_picture", "There is no Google picture for this account.");
    StoredPhoto photo;
    photo.id = demoId(kAvatarImportIdSeed, request.memberId + "#" + std::to_string(++store_.imports.edit()));
    photo.ownerId = request.memberId;
    photo.parentId = request.memberId;
    photo.createdAt = clock_();
    photo.contentType = "image/jpeg";
    photo.finalized = true;
    photo.isPrimary = true;
    photo.objects["original"] = picture;
    const platform::image::Bytes original(picture->begin(), picture->end());
    for (auto [tier, width] : {std::pair{"medium", 1080}, std::pair{"thumb", 400}})
        if (auto scaled = platform::image::thumbnailJpeg(original, width, 85))
            photo.objects[tier] = std::make_shared<const std::string>(scaled->begin(), scaled->end());
    // Read through the photos area (/photos/:id), which signs afresh.
    const std::string url = (storageBaseUrl_ ? storageBaseUrl_() : std::string()) + "/storage/" + photo.id + "/original";
    Json record{{"id", photo.id},       {"parentId", photo.parentId}, {"mimeType", photo.contentType},
                {"isPrimary", true},    {"displayOrder", 0},          {"createdAt", utcTimestamp(photo.createdAt)},
                {"url", url}};
    const std::string photoId = photo.id;
    photos_.photos.set(photoId, std::move(photo));
    members_.update(request.memberId, [&](Json& member) { member["photo"] = record; });
    return jsonReply({{"url", url}});
}

}  // namespace quorvane::devserver
