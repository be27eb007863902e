#include "app/views/chat/providers/message_order.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <unordered_map>

#include "app/repositories/chat/chat_repository.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "platform/async/combinators.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Future;

namespace {

// Photo lookups of a message list never hold it up longer than this.
constexpr auto kMessagePhotoWait = std::chrono::seconds(10);

// Winners by id in `lists` walked in order (a later one wins), then sorted.
// Pointers are sorted, not the records, and each winner is copied once.
std::vector<Message> unionById(std::initializer_list<const std::vector<Message>*> lists,
                               const std::unordered_map<std::string_view, const PhotoModel*>* pendingPhotos) {
    std::size_t total = 0;
    for (const auto* l : lists) total += l->size();
    std::unordered_map<std::string_view, std::size_t> slot;
    slot.reserve(total);
    std::vector<const Message*> winners;
    winners.reserve(total);
    for (const auto* l : lists) {
        for (const Message& m : *l) {
            auto [it, fresh] = slot.try_emplace(std::string_view(m.id), winners.size());
            if (fresh)
                winners.push_back(&m);
            else
                winners[it->second] = &m;
        }
    }
    std::sort(winners.begin(), winners.end(),
              [](const Message* a, const Message* b) { return compareMessagesChronologically(*a, *b) < 0; });
    std::vector<Message> out;
    out.reserve(winners.size());
    for (const Message* m : winners) {
        out.push_back(*m);
        if (pendingPhotos && !out.back().photo) {
            auto found = pendingPhotos->find(std::string_view(m->id));
            if (found != pendingPhotos->end()) out.back().photo = *found->second;
        }
    }
    return out;
}

}  // namespace

int compareMessagesChronologically(const Message& a, const Message& b) {
    const auto ta = a.createdAt.microsecondsSinceEpoch();
    const auto tb = b.createdAt.microsecondsSinceEpoch();
    if (ta != tb) return ta < tb ? -1 : 1;
    const int byId = a.id.compare(b.id);
    return byId < 0 ? -1 : (byId > 0 ? 1 : 0);
}

std::vector<Message> mergeMessagePages(const std::vector<Message>& first, const std::vector<Message>& second) {
    return unionById({&first, &second}, nullptr);
}

std::vector<Message> newMessagesFrom(const std::vector<Message>& messages, const std::set<std::string>& knownIds) {
    std::vector<Message> out;
    std::set<std::string> seen;
    for (const Message& m : messages) {
        if (knownIds.count(m.id) || !seen.insert(m.id).second) continue;
        out.push_back(m);
    }
    std::stable_sort(out.begin(), out.end(), messageBefore);
    return out;
}

std::vector<Message> mergeChatMessages(const std::vector<Message>& page, const std::vector<Message>& liveTail,
                                       const std::vector<Message>& older, const std::vector<Message>& pending) {
    std::unordered_map<std::string_view, const PhotoModel*> pendingPhotos;
    for (const Message& m : pending)
        if (m.photo) pendingPhotos[std::string_view(m.id)] = &*m.photo;
    return unionById({&pending, &liveTail, &older, &page}, pendingPhotos.empty() ? nullptr : &pendingPhotos);
}

Future<std::vector<Message>> attachMessagePhotos(std::shared_ptr<GalleryRepository> photos,
                                                 std::vector<Message> messages) {
    std::vector<std::string> missing;
    for (const Message& m : messages)
        if (m.messageType == MessageType::image && !m.photo) missing.push_back(m.id);
    if (missing.empty() || !photos) co_return messages;
    std::map<std::string, std::vector<PhotoModel>> found;
    try {
        auto batch = photos->getPhotosByParentBatch(missing);
        auto limited = platform::timeout(std::move(batch), kMessagePhotoWait);
        found = co_await std::move(limited);
    } catch (...) {
        co_return messages;
    }
    std::vector<Message> out;
    out.reserve(messages.size());
    for (Message& m : messages) {
        if (!m.photo) {
            auto it = found.find(m.id);
            if (it != found.end() && !it->second.empty()) m.photo = it->second.front();
        }
        out.push_back(std::move(m));
    }
    co_return out;
}

Future<LiveTailFill> fillLiveTail(std::string chatId, std::vector<Message> liveTail, std::vector<Message> pageMessages,
                                  std::shared_ptr<ChatRepository> repository) {
    std::set<std::string> pageIds;
    for (const Message& m : pageMessages) pageIds.insert(m.id);
    std::set<std::string> knownIds = pageIds;
    for (const Message& m : liveTail) knownIds.insert(m.id);
    const auto meetsKnown = [&](const std::vector<Message>& list) {
        return std::any_of(list.begin(), list.end(), [&](const Message& m) { return knownIds.count(m.id) > 0; });
    };

    auto newestRead = repository->getMessages(chatId, kChatPageSize, std::nullopt);
    auto newest = co_await std::move(newestRead);
    std::vector<Message> fetched = mergeMessagePages({}, newest);
    bool reached = static_cast<int>(fetched.size()) < kChatPageSize || meetsKnown(fetched);
    for (int more = 0; !reached && more < 4; ++more) {
        auto olderRead = repository->getMessages(chatId, kChatPageSize, fetched.front().id);
        auto olderPage = co_await std::move(olderRead);
        fetched = mergeMessagePages(olderPage, fetched);
        reached = static_cast<int>(olderPage.size()) < kChatPageSize || meetsKnown(olderPage);
    }
    if (!reached) co_return LiveTailFill::reset();
    if (fetched.empty()) co_return LiveTailFill::empty();

    const Message* pageNewest = nullptr;
    for (const Message& m : pageMessages)
        if (!pageNewest || messageBefore(*pageNewest, m)) pageNewest = &m;
    const auto newerThanPage = [&](const Message& m) { return !pageNewest || messageBefore(*pageNewest, m); };
    const Message& oldestFetched = fetched.front();

    std::vector<Message> kept;
    for (const Message& m : liveTail)
        if (newerThanPage(m) && messageBefore(m, oldestFetched)) kept.push_back(m);
    std::vector<Message> fresh;
    for (Message& m : newMessagesFrom(fetched, pageIds))
        if (newerThanPage(m)) fresh.push_back(std::move(m));
    co_return LiveTailFill{mergeMessagePages(kept, fresh), false};
}

void ChatMessageUpdates::setMessages(const std::string& chatId, const std::vector<Message>& messages) {
    const LiveTails& current = state();
    auto it = current.find(chatId);
    static const std::vector<Message> none;
    if ((it == current.end() ? none : it->second) == messages) return;
    LiveTails next = current;
    if (messages.empty())
        next.erase(chatId);
    else
        next[chatId] = messages;
    setState(std::move(next));
}

void ChatMessageUpdates::remove(const std::string& chatId, const std::string& messageId) {
    const LiveTails& current = state();
    auto it = current.find(chatId);
    if (it == current.end()) return;
    std::vector<Message> kept;
    for (const Message& m : it->second)
        if (m.id != messageId) kept.push_back(m);
    if (kept.size() != it->second.size()) setMessages(chatId, kept);
}

const platform::NotifierProvider<ChatMessageUpdates> chatMessageUpdatesProvider("chatMessageUpdatesProvider");

std::vector<Message> chatLiveMessages(const LiveTails& tails, const std::string& chatId) {
    auto it = tails.find(chatId);
    return it == tails.end() ? std::vector<Message>{} : it->second;
}

const platform::ProviderFamily<std::vector<Message>, std::string> chatLiveMessagesProvider(
    "chatLiveMessagesProvider",
    [](platform::Ref ref, std::string chatId) { return chatLiveMessages(ref.watch(chatMessageUpdatesProvider), chatId); });

Future<void> applyLiveTailFill(std::string chatId, LiveTailFill fill, std::shared_ptr<GalleryRepository> photos,
                               std::function<Future<void>()> reset, std::shared_ptr<ChatMessageUpdates> updates) {
    if (fill.resetRequired) {
        if (reset) {
            auto reloading = reset();
            co_await std::move(reloading);
        }
        if (updates && updates->mounted()) updates->clear(chatId);
        co_return;
    }
    auto attaching = attachMessagePhotos(photos, std::move(fill.messages));
    auto withPhotos = co_await std::move(attaching);
    if (updates && updates->mounted()) updates->setMessages(chatId, withPhotos);
}

}  // namespace quorvane
