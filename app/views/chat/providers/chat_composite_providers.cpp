#include "app/views/chat/providers/chat_composite_providers.h"

#include <stdexcept>

#include "app/providers/photo/photo_decoder_provider.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/chat/chat_repository.h"
#include "app/repositories/chat/chat_repository_provider.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/views/chat/controller/chat_controller.h"
#include "app/views/chat/controller/pending_messages.h"
#include "app/views/chat/controller/unified_message_polling_controller.h"
#include "app/views/chat/providers/message_order.h"
#include "platform/async/combinators.h"
#include "platform/async/event_loop.h"
#include "platform/state/cache_for.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Future;

namespace {

constexpr auto kPrefetchPhotoWait = std::chrono::seconds(10);

Future<ChatComposite> buildComposite(platform::Ref ref, std::string chatId) {
    platform::cacheFor(ref, kChatCompositeHold);
    auto polling = ref.notifier(unifiedMessagePollingControllerProvider);
    std::weak_ptr<UnifiedMessagePollingController> weakPolling = polling;
    ref.onDispose([weakPolling, chatId] {
        auto controller = weakPolling.lock();
        if (controller && controller->mounted() && controller->activeChatId() == std::optional<std::string>(chatId))
            controller->setActiveChat(std::nullopt);
    });

    const platform::AsyncValue<std::string> uid = ref.watch(currentUIDAsyncProvider);
    if (uid.isLoading() && !uid.hasValue()) throw std::runtime_error("Waiting for authentication");
    if (uid.hasError() || !uid.hasValue() || uid.valueOrNull()->empty())
        throw std::runtime_error("Authentication required");

    platform::Ref built = ref;
    platform::EventLoop::current().post([weakPolling, chatId, built] {
        auto controller = weakPolling.lock();
        if (controller && controller->mounted() && built.mounted()) controller->setActiveChat(chatId);
    });

    // Read, not watched: the repositories hold no state, and a repository
    // first built under a watch would mark this build stale at once.
    auto repository = ref.read(chatRepositoryProvider);
    auto photos = ref.read(galleryRepositoryProvider);
    auto roomRead = repository->getChatComposite(chatId, {"members"});
    auto pageRead = repository->getMessages(chatId, kChatPageSize, std::nullopt);
    // Both are awaited whatever the other gives, so neither fails unseen.
    std::optional<ChatComposite> room;
    std::vector<Message> page;
    std::exception_ptr failure;
    try {
        room = co_await std::move(roomRead);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        page = co_await std::move(pageRead);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
    if (!room) throw std::runtime_error("Chat not found: " + chatId);

    std::sort(page.begin(), page.end(), messageBefore);
    auto attaching = attachMessagePhotos(photos, std::move(page));
    auto withPhotos = co_await std::move(attaching);
    if (built.mounted()) settlePendingSendsLater(built, chatId, withPhotos);
    co_return ChatComposite{room->chatRoom, std::move(withPhotos), room->metadata};
}

// The image messages of the composite's value and whether each holds its
// bytes: the prefetch is recomputed only when these change.
std::vector<std::pair<std::string, bool>> imageMessagesOf(const platform::AsyncValue<ChatComposite>& value) {
    std::vector<std::pair<std::string, bool>> out;
    if (const ChatComposite* c = value.valueOrNull())
        for (const Message& m : c->messages)
            if (m.messageType == MessageType::image)
                out.emplace_back(m.id, m.photo && m.photo->body && !m.photo->body->empty());
    return out;
}

Future<std::map<std::string, PhotoModel>> buildPrefetch(platform::Ref ref, std::string chatId) {
    platform::cacheFor(ref, kChatCompositeHold);
    std::map<std::string, PhotoModel> byMessage;
    try {
        auto photos = ref.read(galleryRepositoryProvider);
        const auto compositeProvider = unifiedChatCompositeProvider(chatId);
        if (!ref.read(compositeProvider).hasValue()) {
            auto compositeRead = ref.readFuture(compositeProvider);
            auto loaded = co_await std::move(compositeRead);
            (void)loaded;
            if (!ref.mounted()) co_return byMessage;
        }
        (void)ref.watch(compositeProvider.select(imageMessagesOf));
        const auto value = ref.read(compositeProvider);
        const ChatComposite* composite = value.valueOrNull();
        if (!composite) co_return byMessage;
        std::vector<std::string> missing;
        for (const Message& m : composite->messages) {
            if (m.messageType != MessageType::image) continue;
            if (m.photo) byMessage[m.id] = *m.photo;
            if (!m.photo || !m.photo->body || m.photo->body->empty()) missing.push_back(m.id);
        }
        if (missing.empty()) co_return byMessage;
        auto batch = photos->getPhotosByParentBatch(missing);
        auto limited = platform::timeout(std::move(batch), kPrefetchPhotoWait);
        auto found = co_await std::move(limited);
        // The photos of a session that ended stay out of the shared cache.
        if (!ref.mounted()) co_return std::map<std::string, PhotoModel>{};
        for (const auto& [parent, list] : found)
            if (!list.empty()) byMessage[parent] = list.front();
        addToPhotoPrefetchCache(byMessage);
        co_return byMessage;
    } catch (...) {
    }
    co_return std::map<std::string, PhotoModel>{};
}

}  // namespace

const platform::FutureProviderFamily<ChatComposite, std::string> unifiedChatCompositeProvider(
    "unifiedChatCompositeProvider", buildComposite);

const platform::ProviderFamily<std::optional<Chat>, std::string> unifiedChatMetadataProvider(
    "unifiedChatMetadataProvider", [](platform::Ref ref, std::string chatId) -> std::optional<Chat> {
        const auto state = ref.watch(chatControllerProvider);
        const ChatState* s = state.valueOrNull();
        if (!s || state.isLoading() || s->status != StateStatus::success) return std::nullopt;
        for (const Chat& c : s->chats)
            if (c.id == chatId) return c;
        return std::nullopt;
    });

const platform::FutureProviderFamily<std::map<std::string, PhotoModel>, std::string> chatImagePhotosPrefetchProvider(
    "chatImagePhotosPrefetchProvider", buildPrefetch);

}  // namespace quorvane
