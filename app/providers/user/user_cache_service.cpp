#include "app/providers/user/user_cache_service.h"

#include <set>

#include "app/core/errors/developer_log.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/user/user_repository.h"
#include "app/services/error_reporting/error_kinds.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/async/best_effort.h"
#include "platform/async/combinators.h"

namespace quorvane {
namespace {

using platform::Future;

void reportCacheError(std::exception_ptr error, const char* function) {
    SentryService::instance().captureException(std::move(error), reportHint("UserCacheService", function));
}

bool photoMissing(const UserModel& u) { return !u.photo || !u.photo->hasImageData(); }

Future<std::optional<PhotoModel>> latestPhoto(std::shared_ptr<GalleryRepository> photos, std::string id) {
    try {
        auto pendingTimeout = platform::timeout(photos->getPhotoByParentLast(id), UserCacheService::photoWait);
        co_return co_await std::move(pendingTimeout);
    } catch (...) {
        // Too slow or failed: the member goes without the photo.
        platform::noteIgnoredFailure("member photo read", std::current_exception());
    }
    co_return std::nullopt;
}

Future<std::optional<UserModel>> fetchCompleteUserData(std::shared_ptr<UserRepository> users,
                                                       std::shared_ptr<GalleryRepository> photos, std::string id) {
    auto pendingMember = users->getUserById(id);
    std::optional<UserModel> member = co_await std::move(pendingMember);
    if (!member) {
        std::vector<std::string> single{id};
        auto pendingBatch = users->getUsersByIds(std::move(single));
        std::vector<UserModel> batch = co_await std::move(pendingBatch);
        if (batch.empty()) co_return std::nullopt;
        member = std::move(batch.front());
    }
    if (photoMissing(*member)) {
        auto pendingPhoto = latestPhoto(photos, member->id.value_or(id));
        if (auto photo = co_await std::move(pendingPhoto)) {
            member = member->copyWith({.photo = std::move(photo)});
        }
    }
    co_return member;
}

Future<std::optional<UserModel>> fetchUser(std::shared_ptr<UserRepository> users,
                                           std::shared_ptr<GalleryRepository> photos, std::string id) {
    std::exception_ptr failure;
    try {
        Future<std::optional<UserModel>> fetched = fetchCompleteUserData(users, photos, id);
        co_return co_await std::move(fetched);
    } catch (...) {
        failure = std::current_exception();
    }
    // The repositories have reported what failed there; what escapes the
    // logging itself is reported here, and the member is still none.
    try {
        DeveloperLog::write(LogLevel::warning,
                            "[UserCacheService._fetchCompleteUserData] failed: " + runtimeTypeNameOf(failure));
    } catch (...) {
        reportCacheError(std::current_exception(), "getUser()");
    }
    co_return std::nullopt;
}

// Members whose photo has no bytes get their thumbnail avatar.
Future<std::vector<UserModel>> withAvatars(std::shared_ptr<UserRepository> users, std::vector<UserModel> members) {
    std::vector<std::string> needing;
    for (const auto& m : members) {
        if (m.id && (!m.photo || !m.photo->hasImageBytes())) needing.push_back(*m.id);
    }
    if (needing.empty()) co_return members;
    auto pendingAvatars = users->getAvatarsByUserIds(needing);
    auto avatars = co_await std::move(pendingAvatars);
    for (auto& m : members) {
        if (!m.id || (m.photo && m.photo->hasImageBytes())) continue;
        auto it = avatars.find(*m.id);
        if (it != avatars.end()) m = m.copyWith({.photo = it->second});
    }
    co_return members;
}

Future<std::vector<UserModel>> fetchUsers(std::shared_ptr<UserRepository> users, std::vector<std::string> ids) {
    std::exception_ptr failure;
    try {
        std::vector<std::string> unique;
        std::set<std::string> seen;
        for (auto& id : ids) {
            if (seen.insert(id).second) unique.push_back(std::move(id));
        }

        // Summaries first, 100 ids a request, one request after another.
        std::vector<UserModel> result;
        bool summaries = true;
        for (std::size_t start = 0; start < unique.size(); start += UserCacheService::summaryChunkSize) {
            auto end = std::min(unique.size(), start + UserCacheService::summaryChunkSize);
            std::vector<std::string> chunk(unique.begin() + static_cast<std::ptrdiff_t>(start),
                                           unique.begin() + static_cast<std::ptrdiff_t>(end));
            auto pendingAnswer = users->getUsersSummary(std::move(chunk));
            auto answer = co_await std::move(pendingAnswer);
            if (!answer) {
                summaries = false;
                break;
            }
            for (auto& m : *answer) result.push_back(std::move(m));
        }
        if (summaries) co_return result;

        // No summary endpoint: complete records, then the avatars they lack.
        auto pendingMembers = users->getUsersByIds(unique);
        std::vector<UserModel> members = co_await std::move(pendingMembers);
        auto pendingWithAvatars = withAvatars(users, std::move(members));
        co_return co_await std::move(pendingWithAvatars);
    } catch (...) {
        failure = std::current_exception();
    }
    // A summary chunk that failed for another reason than a missing endpoint
    // was not reported by the repository.
    reportCacheError(failure, "getUsers()");
    co_return std::vector<UserModel>{};
}

}  // namespace

UserCacheService::UserCacheService(std::shared_ptr<UserRepository> users, std::shared_ptr<GalleryRepository> photos)
    : users_(std::move(users)), photos_(std::move(photos)) {}

Future<std::optional<UserModel>> UserCacheService::getUser(std::string id) {
    return fetchUser(users_, photos_, std::move(id));
}

Future<std::vector<UserModel>> UserCacheService::getUsers(std::vector<std::string> ids) {
    return fetchUsers(users_, std::move(ids));
}

}  // namespace quorvane
