#include "app/providers/user/current_user_service.h"

#include <nlohmann/json.hpp>

#include "app/core/errors/developer_log.h"
#include "app/providers/user/current_user_errors.h"
#include "app/providers/user/user_cache_service.h"
#include "app/repositories/follow/follow_repository.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/user/user_repository.h"
#include "app/services/error_reporting/error_kinds.h"
#include "app/utils/json_fields.h"
#include "app/utils/photo_upload.h"
#include "app/utils/uuid_text.h"

namespace quorvane {
namespace {

using json_fields::Json;
using platform::Future;

// A whole number written as text, nothing else.
std::optional<std::int64_t> wholeNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::size_t start = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (start == text.size() || text.size() - start > 18) return std::nullopt;
    if (text.find_first_not_of("0123456789", start) != std::string::npos) return std::nullopt;
    return std::stoll(text);
}

class MetadataReader {
public:
    explicit MetadataReader(const Json& metadata) : m_(metadata) {}

    // The text under `key`; a value of another kind fails the whole load.
    std::optional<std::string> text(const char* key) const {
        const Json* v = json_fields::nonNull(m_, key);
        if (!v) return std::nullopt;
        return json_fields::asText(*v, key);
    }
    std::optional<std::int64_t> number(const char* key) const {
        auto t = text(key);
        return t ? wholeNumber(*t) : std::nullopt;
    }
    // Only the text "true" is true; absent keeps the member's value.
    std::optional<bool> flag(const char* key) const {
        const Json* v = json_fields::nonNull(m_, key);
        if (!v) return std::nullopt;
        return v->is_string() && v->get_ref<const std::string&>() == "true";
    }
    std::optional<platform::DateTime> date(const char* key) const {
        auto t = text(key);
        return t ? platform::DateTime::parse(*t) : std::nullopt;
    }
    std::shared_ptr<const Json> object(const char* key) const {
        auto t = text(key);
        if (!t) return nullptr;
        Json parsed = Json::parse(*t, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) {
            throw json_fields::JsonTypeError(key, "a JSON object in text");
        }
        return std::make_shared<const Json>(std::move(parsed));
    }

private:
    const Json& m_;
};

Future<std::optional<UserRelationships>> relationsOf(std::shared_ptr<FollowRepository> follows, std::string id) {
    std::exception_ptr failure;
    try {
        auto requests = follows->getConnectRequests(id);
        auto followers = follows->getFollowers(id);
        auto following = follows->getFollowing(id);
        UserRelationships r;
        r.connectRequests = co_await requests;
        r.followers = co_await followers;
        r.following = co_await following;
        co_return r;
    } catch (...) {
        failure = std::current_exception();
    }
    DeveloperLog::write(LogLevel::warning, "CurrentUserService.loadRelationships(" + id +
                                               ") failed: " + runtimeTypeNameOf(failure));
    co_return std::nullopt;
}

Future<std::pair<std::optional<UserModel>, std::optional<UserRelationships>>> userAndRelations(
    std::shared_ptr<UserCacheService> cache, std::shared_ptr<FollowRepository> follows, std::string id) {
    auto member = cache->getUser(id);
    auto relations = relationsOf(follows, id);
    std::optional<UserModel> m = co_await member;
    std::optional<UserRelationships> r = co_await relations;
    co_return std::make_pair(std::move(m), std::move(r));
}

Future<UserModel> details(std::shared_ptr<UserRepository> users, std::shared_ptr<FollowRepository> follows,
                          std::string id, UserModel member) {
    auto metadata = users->getUserMetadataByUserId(id);
    auto requests = follows->getConnectRequests(id);
    auto followers = follows->getFollowers(id);
    auto following = follows->getFollowing(id);
    Json meta = co_await metadata;
    UserRelationships r;
    r.connectRequests = co_await requests;
    r.followers = co_await followers;
    r.following = co_await following;
    co_return CurrentUserService::mergeUserWithRelationships(CurrentUserService::applyMetadata(member, meta), r);
}

UserModel withRelationsOf(const UserModel& updated, const UserModel& member, std::optional<PhotoModel> photo) {
    return updated.copyWith({.connectRequests = member.connectRequests,
                             .followerModels = member.followerModels,
                             .followingModels = member.followingModels,
                             .photo = std::move(photo)});
}

Future<UserModel> saveProfile(std::shared_ptr<UserRepository> users, std::shared_ptr<GalleryRepository> photos,
                              UserModel member, std::string firstName, std::optional<PickedImageFile> image,
                              std::string lastName, std::string phone, Json furtherFields) {
    Json body = Json::object();
    body["firstName"] = std::move(firstName);
    body["lastName"] = std::move(lastName);
    body["phone"] = std::move(phone);
    if (furtherFields.is_object()) {
        for (auto it = furtherFields.begin(); it != furtherFields.end(); ++it) body[it.key()] = it.value();
    }
    const std::string id = member.id.value_or("");
    auto pendingUpdated = users->updateUserProfile(id, std::move(body));
    UserModel updated = co_await std::move(pendingUpdated);

    std::optional<PhotoModel> uploaded;
    bool photoFailed = false;
    if (image) {
        std::string mime = resolveUploadMimeType(image->mimeType, image->name);
        PhotoModel photo;
        photo.id = newUuidText();
        photo.createdAt = platform::DateTime::fromWallTime(platform::EventLoop::current().wallNow());
        photo.body = std::move(image->bytes);
        photo.name = neutralPhotoName(mime);
        photo.localOriginalName = image->name;
        photo.mimeType = mime;
        photo.parentId = id;
        auto pendingStored = photos->uploadPhoto(photo);
        std::optional<PhotoModel> stored = co_await std::move(pendingStored);
        if (stored) {
            uploaded = std::move(photo);
        } else {
            photoFailed = true;
        }
    }
    // The answer may leave the photo out: the member's own stays unless a new one went up.
    std::optional<PhotoModel> kept = updated.photo ? updated.photo : member.photo;
    UserModel result = withRelationsOf(updated, member, uploaded ? uploaded : kept);
    if (photoFailed) throw ProfilePhotoUploadException(std::move(result));
    co_return result;
}

Future<UserModel> patchSettings(std::shared_ptr<UserRepository> users, UserModel member, Json fields) {
    auto pendingUpdated = users->updateUserProfile(member.id.value_or(""), std::move(fields));
    UserModel updated = co_await std::move(pendingUpdated);
    co_return withRelationsOf(updated, member, updated.photo ? updated.photo : member.photo);
}

}  // namespace

CurrentUserService::CurrentUserService(std::shared_ptr<UserRepository> users, std::shared_ptr<GalleryRepository> photos,
                                       std::shared_ptr<FollowRepository> follows,
                                       std::shared_ptr<UserCacheService> cache)
    : users_(std::move(users)), photos_(std::move(photos)), follows_(std::move(follows)), cache_(std::move(cache)) {}

Future<std::optional<UserModel>> CurrentUserService::loadUser(std::string id) { return cache_->getUser(std::move(id)); }

Future<std::optional<UserRelationships>> CurrentUserService::loadRelationships(std::string id) {
    return relationsOf(follows_, std::move(id));
}

Future<std::pair<std::optional<UserModel>, std::optional<UserRelationships>>>
CurrentUserService::loadUserWithRelationships(std::string id) {
    return userAndRelations(cache_, follows_, std::move(id));
}

UserModel CurrentUserService::mergeUserWithRelationships(const UserModel& member, const UserRelationships& r) {
    return member.copyWith(
        {.connectRequests = r.connectRequests, .followerModels = r.followers, .followingModels = r.following});
}

Future<UserModel> CurrentUserService::loadUserDetails(std::string id, UserModel member) {
    return details(users_, follows_, std::move(id), std::move(member));
}

Future<std::optional<UserModel>> CurrentUserService::refreshUser(std::string id) {
    return cache_->getUser(std::move(id));
}

Future<UserModel> CurrentUserService::updateProfile(UserModel member, std::string firstName,
                                                    std::optional<PickedImageFile> image, std::string lastName,
                                                    std::string phone, Json furtherFields) {
    return saveProfile(users_, photos_, std::move(member), std::move(firstName), std::move(image), std::move(lastName),
                       std::move(phone), std::move(furtherFields));
}

Future<UserModel> CurrentUserService::patchOwnSettings(UserModel member, Json fields) {
    return patchSettings(users_, std::move(member), std::move(fields));
}

UserModel CurrentUserService::applyMetadata(const UserModel& member, const Json& metadata) {
    if (!metadata.is_object()) return member;
    MetadataReader m(metadata);
    return member.copyWith({
        .additionalResidencyGraduationYear = m.number("additionalResidencyGraduationYear"),
        .additionalResidencyProgram = m.text("additionalResidencyProgram"),
        .address = m.text("address"),
        .associate = m.flag("isAssociate"),
        .bio = m.text("bio"),
        .city = m.text("city"),
        .country = m.text("country"),
        .dataSourceMetadata = m.object("dataSourceMetadata"),
        .dentalSchool = m.text("dentalSchool"),
        .dentalSchoolId = m.text("dentalSchoolId"),
        .facultyMember = m.flag("isFacultyMember"),
        .graduationYear = m.number("graduationYear"),
        .jobPos = m.text("position"),
        .npi = m.text("npi"),
        .npiEnumerationDate = m.text("npiEnumerationDate"),
        .npiIsActive = m.flag("npiIsActive"),
        .npiLastUpdated = m.text("npiLastUpdated"),
        .npiLastValidated = m.date("npiLastValidated"),
        .practiceName = m.text("practiceName"),
        .practiceOwner = m.flag("isPracticeOwner"),
        .programDirector = m.flag("isProgramDirector"),
        .researcher = m.flag("isResearcher"),
        .residencyGraduationYear = m.number("residencyGraduationYear"),
        .residencyProgram = m.text("residencyProgram"),
        .showScheduleOnProfile = m.flag("showScheduleOnProfile"),
        .state = m.text("state"),
        .zipcode = m.text("zipcode"),
    });
}

}  // namespace quorvane
