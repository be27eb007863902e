#include "app/views/chat/providers/chat_older_messages.h"

#include <algorithm>

#include "app/providers/photo/photo_decoder_provider.h"
#include "app/repositories/chat/chat_repository.h"
#include "app/repositories/chat/chat_repository_provider.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/views/chat/controller/pending_messages.h"
#include "app/views/chat/providers/chat_composite_providers.h"
#include "app/views/chat/providers/message_order.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Future;

namespace {

// The most anchors one load tries before it gives up.
constexpr std::size_t kOlderAnchorTries = 10;

const Message& oldestOf(const std::vector<Message>& page) {
    return *std::min_element(page.begin(), page.end(), messageBefore);
}

}  // namespace

ChatOlderMessagesState ChatOlderMessagesState::copyWith(Changes c) const {
    ChatOlderMessagesState s = *this;
    if (c.messages) s.messages = std::move(*c.messages);
    if (c.reachedStart) s.reachedStart = *c.reachedStart;
    if (c.isLoading) s.isLoading = *c.isLoading;
    if (c.failed) s.failed = *c.failed;
    if (c.deletedIds) s.deletedIds = std::move(*c.deletedIds);
    return s;
}

bool chatHasOlderMessages(const std::vector<Message>& pageMessages, const ChatOlderMessagesState& state) {
    return !state.reachedStart && static_cast<int>(pageMessages.size()) >= kChatPageSize;
}

ChatOlderMessagesState ChatOlderMessages::build() {
    std::weak_ptr<ChatOlderMessages> weak = weak_from_this();
    ref().listen(unifiedChatCompositeProvider(chatId_),
                 [weak](const platform::AsyncValue<ChatComposite>* previous, const platform::AsyncValue<ChatComposite>& next) {
                     auto self = weak.lock();
                     if (!self || !self->mounted()) return;
                     const ChatComposite* now = next.valueOrNull();
                     if (!now) return;
                     const ChatComposite* before = previous ? previous->valueOrNull() : nullptr;
                     // The same list: nothing was replaced.
                     if (before && before->messages == now->messages) return;
                     self->restitch(before ? &before->messages : nullptr, now->messages);
                 });
    return {};
}

void ChatOlderMessages::reset() {
    ++generation_;
    setState(ChatOlderMessagesState{.deletedIds = state().deletedIds});
}

void ChatOlderMessages::restitch(const std::vector<Message>* previousPage, const std::vector<Message>& newPage) {
    const ChatOlderMessagesState& current = state();
    const bool hadOlder = !current.messages.empty() || current.isLoading;
    if (previousPage && static_cast<int>(newPage.size()) >= kChatPageSize) {
        const std::vector<Message> tail =
            chatLiveMessages(platform::read(ref().container(), chatMessageUpdatesProvider), chatId_);
        const std::vector<Message> pool = mergeMessagePages(*previousPage, tail);
        if (pool.empty()) return;
        std::set<std::string> pageIds;
        for (const Message& m : newPage) pageIds.insert(m.id);
        const bool overlaps = std::any_of(pool.begin(), pool.end(), [&](const Message& m) { return pageIds.count(m.id); });
        if (overlaps) {
            const Message& oldest = oldestOf(newPage);
            std::vector<Message> carried;
            for (const Message& m : pool)
                if (!pageIds.count(m.id) && messageBefore(m, oldest)) carried.push_back(m);
            if (!carried.empty()) setState(current.copyWith({.messages = mergeMessagePages(current.messages, carried)}));
            return;
        }
    }
    if (hadOlder) reset();
}

void ChatOlderMessages::remove(const std::string& messageId) {
    const ChatOlderMessagesState& current = state();
    std::vector<Message> kept;
    for (const Message& m : current.messages)
        if (m.id != messageId) kept.push_back(m);
    if (kept.size() != current.messages.size()) setState(current.copyWith({.messages = std::move(kept)}));
}

Future<void> ChatOlderMessages::loadOlder() {
    auto self = shared_from_this();
    if (state().isLoading || state().reachedStart) co_return;
    platform::ProviderContainer& container = ref().container();
    const auto composite = platform::read(container, unifiedChatCompositeProvider(chatId_));
    const ChatComposite* page = composite.valueOrNull();
    if (!page || !chatHasOlderMessages(page->messages, state())) co_return;
    std::vector<Message> candidates;
    for (Message& m : mergeMessagePages(state().messages, page->messages))
        if (!state().deletedIds.count(m.id)) candidates.push_back(std::move(m));
    if (candidates.empty()) co_return;

    const std::uint64_t generation = generation_;
    setState(state().copyWith({.isLoading = true, .failed = false}));
    auto repository = platform::read(container, chatRepositoryProvider);
    auto photos = platform::read(container, galleryRepositoryProvider);
    try {
        std::optional<std::vector<Message>> answer;
        std::set<std::string> skipped;
        bool startReached = false;
        const std::size_t tries = std::min(kOlderAnchorTries, candidates.size());
        for (std::size_t i = 0; i < tries; ++i) {
            auto reading = repository->getMessages(chatId_, kChatPageSize, candidates[i].id);
            auto before = co_await std::move(reading);
            if (!self->mounted()) co_return;
            if (before.empty()) continue;
            std::set<std::string> ids;
            for (const Message& m : before) ids.insert(m.id);
            std::optional<std::size_t> earlierAnchor;
            for (std::size_t j = 0; j < i && !earlierAnchor; ++j)
                if (ids.count(candidates[j].id)) earlierAnchor = j;
            if (earlierAnchor) {
                // That anchor is still there and nothing precedes it.
                for (std::size_t j = 0; j < *earlierAnchor; ++j) skipped.insert(candidates[j].id);
                startReached = true;
                answer = std::vector<Message>{};
            } else {
                for (std::size_t j = 0; j < i; ++j) skipped.insert(candidates[j].id);
                startReached = static_cast<int>(before.size()) < kChatPageSize;
                answer = std::move(before);
            }
            break;
        }
        if (!answer) {
            if (generation_ == generation) setState(state().copyWith({.isLoading = false, .failed = true}));
            co_return;
        }
        auto attaching = attachMessagePhotos(photos, std::move(*answer));
        auto withPhotos = co_await std::move(attaching);
        if (!self->mounted()) co_return;
        if (generation_ != generation) {
            setState(state().copyWith({.isLoading = false}));
            co_return;
        }
        std::map<std::string, PhotoModel> prefetch;
        for (const Message& m : withPhotos)
            if (m.photo) prefetch[m.id] = *m.photo;
        if (!prefetch.empty()) addToPhotoPrefetchCache(prefetch);

        std::vector<Message> kept;
        for (const Message& m : state().messages)
            if (!skipped.count(m.id)) kept.push_back(m);
        std::vector<Message> merged = mergeMessagePages(kept, withPhotos);
        const bool addedNothing = !withPhotos.empty() && merged.size() == kept.size();
        std::set<std::string> deleted = state().deletedIds;
        deleted.insert(skipped.begin(), skipped.end());
        settlePendingSendsLater(ref(), chatId_, withPhotos);
        setState(state().copyWith({.messages = std::move(merged),
                                   .reachedStart = startReached || addedNothing,
                                   .isLoading = false,
                                   .deletedIds = std::move(deleted)}));
    } catch (...) {
        if (self->mounted()) setState(state().copyWith({.isLoading = false, .failed = true}));
    }
}

const platform::NotifierProviderFamily<ChatOlderMessages, std::string> chatOlderMessagesProvider(
    "chatOlderMessagesProvider");

}  // namespace quorvane
