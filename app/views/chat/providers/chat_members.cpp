#include "app/views/chat/providers/chat_members.h"

#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/repositories/user/user_repository.h"
#include "app/repositories/user/user_repository_provider.h"
#include "app/views/chat/controller/chat_controller.h"
#include "app/views/chat/providers/chat_composite_providers.h"
#include "app/views/feed/providers/feed_thumb_tiers.h"
#include "platform/async/combinators.h"
#include "platform/state/cache_for.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Future;

namespace {

constexpr auto kMemberPhotoWait = std::chrono::seconds(5);

bool memberIdPending(const platform::Ref& ref) {
    const auto uid = ref.watch(currentUIDAsyncProvider);
    return !uid.hasValue() || uid.valueOrNull()->empty() || (uid.isLoading() && !uid.hasValue());
}

std::vector<std::string> compositeMemberIds(const platform::AsyncValue<ChatComposite>& value) {
    const ChatComposite* c = value.valueOrNull();
    return c ? c->chatRoom.memberUIDs : std::vector<std::string>{};
}

// From the loaded room list, else from the room composite, whose member ids
// are watched from then on.
Future<std::vector<std::string>> roomMemberIds(platform::Ref ref, std::string chatId) {
    const auto list = ref.read(chatControllerProvider);
    if (const ChatState* s = list.valueOrNull(); s && s->status == StateStatus::success) {
        for (const Chat& c : s->chats)
            if (c.id == chatId && !c.memberUIDs.empty()) co_return c.memberUIDs;
    }
    const auto compositeProvider = unifiedChatCompositeProvider(chatId);
    if (!ref.read(compositeProvider).hasValue()) {
        auto compositeRead = ref.readFuture(compositeProvider);
        auto composite = co_await std::move(compositeRead);
        (void)composite;
        if (!ref.mounted()) co_return std::vector<std::string>{};
    }
    co_return ref.watch(compositeProvider.select(compositeMemberIds));
}

Future<std::map<std::string, std::optional<PhotoModel>>> buildMemberPhotos(platform::Ref ref, std::string chatId) {
    using Photos = std::map<std::string, std::optional<PhotoModel>>;
    if (memberIdPending(ref)) co_return Photos{};
    auto finding = roomMemberIds(ref, chatId);
    auto ids = co_await std::move(finding);
    if (ids.empty() || !ref.mounted()) co_return Photos{};
    auto gallery = ref.read(galleryRepositoryProvider);
    std::optional<std::vector<ImageTier>> tiers;
    if (ref.read(feedThumbTiersEnabledProvider)) tiers = std::vector<ImageTier>{ImageTier::thumb};
    auto batch = gallery->getPhotosByParentBatch(ids, tiers);
    auto limited = platform::timeout(std::move(batch), kMemberPhotoWait);
    std::map<std::string, std::vector<PhotoModel>> found;
    try {
        found = co_await std::move(limited);
    } catch (const platform::TimeoutError&) {
        co_return Photos{};
    }
    Photos out;
    for (const auto& [user, list] : found)
        out[user] = list.empty() ? std::nullopt : std::optional<PhotoModel>(list.front());
    if (ref.mounted()) platform::cacheFor(ref, std::chrono::seconds(300));
    co_return out;
}

}  // namespace

Future<std::vector<UserModel>> ChatMembers::build() {
    platform::Ref ref = this->ref();
    if (memberIdPending(ref)) co_return std::vector<UserModel>{};
    auto self = shared_from_this();
    auto loading = self->loadMembers(chatId_);
    auto members = co_await std::move(loading);
    co_return members;
}

Future<std::vector<UserModel>> ChatMembers::loadMembers(std::string chatId) {
    platform::Ref ref = this->ref();
    auto finding = roomMemberIds(ref, chatId);
    auto ids = co_await std::move(finding);
    if (ids.empty() || !ref.mounted()) co_return std::vector<UserModel>{};
    auto users = ref.read(userRepositoryProvider);
    std::exception_ptr failure;
    try {
        auto batch = users->getUsersByIds(ids);
        auto found = co_await std::move(batch);
        co_return found;
    } catch (...) {
        failure = std::current_exception();
    }
    std::vector<UserModel> oneByOne;
    for (const std::string& id : ids) {
        try {
            auto single = users->getUserById(id);
            auto user = co_await std::move(single);
            if (user) oneByOne.push_back(*user);
        } catch (...) {
        }
        if (!ref.mounted()) break;
    }
    co_return oneByOne;
}

const platform::AsyncNotifierProviderFamily<ChatMembers, std::string> chatMembersProvider("chatMembersProvider");

const platform::FutureProviderFamily<std::map<std::string, std::optional<PhotoModel>>, std::string>
    chatMemberPhotosProvider("chatMemberPhotosProvider", buildMemberPhotos);

}  // namespace quorvane
