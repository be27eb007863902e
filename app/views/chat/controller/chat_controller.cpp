#include "app/views/chat/controller/chat_controller.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <stdexcept>
#include <unordered_set>

#include "app/core/buses/app_buses.h"
#include "app/models/follow/follow_model.h"
#include "app/models/photo/photo_model.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/providers/user/visible_users_tracker.h"
#include "app/repositories/chat/chat_repository.h"
#include "app/repositories/chat/chat_repository_provider.h"
#include "app/repositories/follow/follow_repository.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/notifications/notification_repository.h"
#include "app/repositories/notifications/notification_repository_provider.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/utils/photo_upload.h"
#include "app/utils/uuid_text.h"
#include "platform/async/best_effort.h"
#include "platform/async/developer_lines.h"
#include "platform/async/errors.h"
#include "platform/async/event_loop.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using platform::Future;

// What a report says of a failure: its kind and status, never its text,
// which can hold a response body.
class ChatControllerFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ChatOperationRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The member the work was for is no longer the one signed in: nothing more
// of it goes out, and there is nothing to report.
class ChatSessionOutlived : public std::runtime_error {
public:
    ChatSessionOutlived() : std::runtime_error("the member's session ended") {}
};

std::string failureKind(const std::exception_ptr& error) {
    if (auto* vexo = platform::errorAs<platform::VexoException>(error)) {
        return std::string("VexoException ") + platform::toString(vexo->type) + " (status " +
               (vexo->statusCode() == 0 ? std::string("null") : std::to_string(vexo->statusCode())) + ")";
    }
    if (auto* grpc = platform::errorAs<GrpcStatusError>(error)) return "GrpcStatusError (code " + std::to_string(grpc->codeNumber()) + ")";
    if (auto* refused = platform::errorAs<ChatOperationRefused>(error)) return refused->what();
    if (platform::errorAs<std::exception>(error)) return "an error";
    return "an unknown failure";
}

void reportChatFailure(const char* operation, const std::exception_ptr& error) {
    if (platform::errorAs<ChatSessionOutlived>(error)) return;
    const std::string message = std::string("[ChatController] ") + operation + " - Error: " + failureKind(error);
    platform::DeveloperLines::write(message);
    SentryService::instance().captureException(std::make_exception_ptr(ChatControllerFailure(message)),
                                               reportHint("ChatController", std::string(operation) + "()"));
}

platform::DateTime nowUtc() {
    return platform::DateTime::fromWallTime(platform::EventLoop::current().wallNow(), true);
}

// Only a photo or a shared post carries a caption, trimmed; blank is none.
std::optional<std::string> captionFor(const std::optional<std::string>& caption, MessageType type) {
    if (type != MessageType::image && type != MessageType::postable) return std::nullopt;
    if (!caption) return std::nullopt;
    const auto begin = caption->find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return std::nullopt;
    const auto end = caption->find_last_not_of(" \t\r\n");
    return caption->substr(begin, end - begin + 1);
}

std::optional<Message> followUpTextMessage(const std::string& chatId, const std::string& creatorId,
                                           const std::optional<std::string>& caption) {
    const auto text = captionFor(caption, MessageType::image);
    if (!text) return std::nullopt;
    Message m;
    m.id = newUuidText();
    m.chatId = chatId;
    m.creatorId = creatorId;
    m.message = *text;
    m.messageType = MessageType::text;
    m.createdAt = nowUtc();
    return m;
}

bool sameRoomsAndLastMessages(const std::vector<Chat>& shown, const std::vector<Chat>& fetched) {
    std::set<std::string> shownIds, fetchedIds;
    for (const auto& c : shown) shownIds.insert(c.id);
    for (const auto& c : fetched) fetchedIds.insert(c.id);
    if (shownIds != fetchedIds) return false;
    const auto lastId = [](const Chat& c) { return c.lastMessage ? std::optional<std::string>(c.lastMessage->id) : std::nullopt; };
    for (const auto& f : fetched) {
        auto it = std::find_if(shown.begin(), shown.end(), [&](const Chat& c) { return c.id == f.id; });
        if (it == shown.end() || lastId(*it) != lastId(f)) return false;
    }
    return true;
}

// Waits for every future, then passes on the first failure.
template <class T>
Future<std::vector<T>> allOrFirstFailure(std::vector<Future<T>> futures) {
    std::vector<T> out;
    std::exception_ptr first;
    for (auto& f : futures) {
        try {
            auto value = co_await std::move(f);
            out.push_back(std::move(value));
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
    co_return out;
}

Future<void> notifyInBackground(std::shared_ptr<NotificationRepository> notifications,
                                std::vector<Future<NotificationModel>> sends) {
    (void)notifications;
    for (auto& f : sends) {
        try {
            auto sent = co_await std::move(f);
            (void)sent;
        } catch (...) {
            // The repository reported it; the room is made all the same.
        }
    }
}

// On the root messenger; nothing while it is not there.
void showMembershipRefused() {
    ScaffoldMessengerState* messenger = rootScaffoldMessengerKey.currentState();
    if (messenger && messenger->mounted()) messenger->showSnackBar(kMembershipRefusedText, std::chrono::seconds(4));
}

}  // namespace

std::vector<Chat> ChatController::sortChats(const std::vector<Chat>& chats) {
    std::vector<Chat> out = chats;
    std::stable_sort(out.begin(), out.end(), [](const Chat& a, const Chat& b) {
        if (a.lastMessage && b.lastMessage) return b.lastMessage->createdAt.isBefore(a.lastMessage->createdAt);
        if (!a.lastMessage && !b.lastMessage) return b.createdAt.isBefore(a.createdAt);
        // The room with a message first, unless its message is strictly
        // older than the other room's creation.
        if (a.lastMessage) return !a.lastMessage->createdAt.isBefore(b.createdAt);
        return b.lastMessage->createdAt.isBefore(a.createdAt);
    });
    return out;
}

ChatState ChatController::shown() const {
    try {
        if (const ChatState* s = state().valueOrNull()) return *s;
    } catch (const std::logic_error&) {
    }
    return ChatState{};
}

void ChatController::publish(const std::function<void(ChatState&)>& change) {
    if (!mounted()) return;
    ChatState next = shown();
    change(next);
    setValue(std::move(next));
}

void ChatController::stopIfOutlived(const std::string& memberId) const {
    if (!mounted() || currentUserId_ != memberId) throw ChatSessionOutlived();
}

Future<ChatState> ChatController::build() {
    chatRepository_ = ref().watch(chatRepositoryProvider);
    galleryRepository_ = ref().watch(galleryRepositoryProvider);
    followRepository_ = ref().watch(followRepositoryProvider);
    notificationRepository_ = ref().watch(notificationRepositoryProvider);
    const platform::AsyncValue<std::string> uid = ref().watch(currentUIDAsyncProvider);
    if (uid.hasError()) co_return ChatState{{}, StateStatus::error, StateStatus::idle};
    const std::string* id = uid.valueOrNull();
    if (id == nullptr || uid.isLoading()) co_return ChatState{{}, StateStatus::loading, StateStatus::idle};
    if (id->empty()) co_return ChatState{{}, StateStatus::error, StateStatus::idle};
    currentUserId_ = *id;
    auto self = shared_from_this();
    platform::Ref built = ref();
    auto pendingLoad = self->fetchChats(ChatState{});
    auto loaded = co_await std::move(pendingLoad);
    if (self->mounted()) {
        auto starter = built.read(chatPollingStarterProvider);
        if (starter) starter(built);
        self->keepAlive_ = built.keepAlive();
    }
    co_return loaded;
}

Future<ChatState> ChatController::fetchChats(ChatState current) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        auto pendingList = self->getChatListWithDetails();
        auto rooms = co_await std::move(pendingList);
        std::vector<Chat> sorted = sortChats(rooms);
        self->trackVisibleUsers(sorted);
        co_return ChatState{std::move(sorted), StateStatus::success, StateStatus::idle};
    } catch (...) {
        failure = std::current_exception();
    }
    reportChatFailure("_fetchChats", failure);
    current.status = StateStatus::error;
    co_return current;
}

Future<ChatList> ChatController::getChatListWithDetails() {
    auto self = shared_from_this();
    return chatRepository_->getChatSummaries([self] { return self->fetchLegacyChatListWithDetails(); }, currentUserId_);
}

// Rooms, then their members and newest messages in two batches at once. A
// failed read fails the whole list: a blip must not show "no rooms".
Future<ChatList> ChatController::fetchLegacyChatListWithDetails() {
    auto self = shared_from_this();
    auto chats = chatRepository_;
    auto follows = followRepository_;
    const std::string me = currentUserId_;
    auto pendingRooms = chats->readChats(me);
    auto rooms = co_await std::move(pendingRooms);
    // Rooms answered after the member's session ended are nobody's to read
    // further: the next member's bearer would carry their ids.
    self->stopIfOutlived(me);
    if (rooms.empty()) co_return rooms;
    std::vector<std::string> ids;
    ids.reserve(rooms.size());
    for (const auto& r : rooms) ids.push_back(r.id);
    auto pendingFollowers = follows->readFollowersBatch(ids, FollowKind::chat);
    auto pendingLast = chats->readLastMessagesBatch(ids);
    std::exception_ptr failure;
    std::map<std::string, std::vector<FollowModel>> followers;
    LastMessages last;
    try {
        followers = co_await std::move(pendingFollowers);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        last = co_await std::move(pendingLast);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
    for (auto& room : rooms) {
        std::vector<std::string> members, followIds;
        if (auto it = followers.find(room.id); it != followers.end()) {
            for (const auto& f : it->second) {
                members.push_back(f.followerId);
                followIds.push_back(f.id);
            }
        }
        room.memberUIDs = std::move(members);
        room.memberFollowModelIds = std::move(followIds);
        auto it = last.find(room.id);
        room.lastMessage = it == last.end() ? std::nullopt : it->second;
    }
    co_return rooms;
}

void ChatController::trackVisibleUsers(const std::vector<Chat>& chats) {
    std::set<std::string> ids;
    for (const auto& c : chats)
        for (const auto& m : c.memberUIDs)
            if (m != currentUserId_) ids.insert(m);
    if (ids.empty()) return;
    std::weak_ptr<ChatController> weak = weak_from_this();
    platform::Ref built = ref();
    platform::EventLoop::current().addPostFrameCallback([weak, built, ids] {
        auto self = weak.lock();
        if (!self || !self->mounted()) return;
        platform::bestEffort("visible users", [&] { built.notifier(visibleUsersTrackerProvider)->addVisibleUsers(ids); });
    });
}

Future<void> ChatController::pollForChatListUpdates() {
    auto self = shared_from_this();
    try {
        const ChatState asked = self->shown();
        auto pendingList = self->getChatListWithDetails();
        auto fetched = co_await std::move(pendingList);
        std::vector<Chat> sorted = sortChats(fetched);
        if (!self->mounted()) co_return;
        const ChatState current = self->shown();
        // The list changed while this answer was on its way: it is older
        // than what it would replace.
        if (current != asked) co_return;
        if (sameRoomsAndLastMessages(current.chats, sorted)) co_return;
        self->setValue(ChatState{std::move(sorted), StateStatus::success, StateStatus::idle});
    } catch (...) {
        // A failed poll leaves what is shown.
    }
}

void ChatController::updateLastMessage(const Message& message) {
    try {
        const ChatState current = shown();
        auto it = std::find_if(current.chats.begin(), current.chats.end(),
                               [&](const Chat& c) { return c.id == message.chatId; });
        if (it == current.chats.end()) return;
        const auto place = static_cast<std::size_t>(it - current.chats.begin());
        publish([&](ChatState& s) { s.chats[place] = s.chats[place].copyWith({.lastMessage = message}); });
    } catch (...) {
    }
}

std::optional<Chat> ChatController::findExistingOneToOneChat(const std::vector<std::string>& memberIds) const {
    for (const Chat& c : shown().chats) {
        if (c.roomType != ChatType(ChatType::oneToOne) || c.memberUIDs.size() != 2) continue;
        const bool all = std::all_of(memberIds.begin(), memberIds.end(), [&](const std::string& id) {
            return std::find(c.memberUIDs.begin(), c.memberUIDs.end(), id) != c.memberUIDs.end();
        });
        if (all) return c;
    }
    return std::nullopt;
}

// The first message of a room; an attached image is uploaded first, and
// one that could not be stored fails here, before anything is sent.
Future<Message> ChatController::firstMessage(std::string chatId, const NewChat& chat) {
    auto gallery = galleryRepository_;
    Message m;
    m.id = newUuidText();
    m.chatId = chatId;
    m.creatorId = currentUserId_;
    m.messageType = chat.messageType.value_or(MessageType::text);
    // An image's text stays empty: the picked file's name may name a patient.
    m.message = chat.image ? std::string() : chat.messageText.value_or("");
    m.createdAt = nowUtc();
    m.caption = captionFor(chat.caption, m.messageType);
    if (chat.image) {
        const PickedFile file = *chat.image;
        const std::string mime = resolveUploadMimeType(file.mimeType, file.name());
        auto pendingBytes = readPickedFile(file);
        auto bytes = co_await std::move(pendingBytes);
        PhotoModel photo;
        photo.id = newUuidText();
        photo.parentId = m.id;
        photo.body = std::move(bytes);
        photo.name = neutralPhotoName(mime);
        photo.localOriginalName = file.name();
        photo.mimeType = mime;
        photo.createdAt = nowUtc();
        auto pendingUpload = gallery->uploadPhoto(photo);
        auto stored = co_await std::move(pendingUpload);
        if (!stored) throw ChatOperationRefused("the image could not be stored");
        m.photo = std::move(*stored);
    }
    co_return m;
}

// Sends the first message; answers the follow-up text that carries a
// caption the server did not keep, if one was sent.
Future<std::optional<Message>> ChatController::sendFirstMessage(Message message) {
    auto chats = chatRepository_;
    auto pendingCreate = chats->createMessageDetailed(message);
    auto result = co_await std::move(pendingCreate);
    if (!result.success) throw ChatOperationRefused("createMessageDetailed returned success: false");
    if (!result.captionPersisted && message.hasCaption()) {
        if (auto followUp = followUpTextMessage(message.chatId, message.creatorId, message.caption)) {
            auto pendingFollowUp = chats->createMessage(*followUp);
            auto sent = co_await std::move(pendingFollowUp);
            if (sent) co_return followUp;
        }
    }
    co_return std::nullopt;
}

Future<ChatMemberChangeResult> ChatController::addRoomMember(std::string chatId, std::string memberId) {
    auto chats = chatRepository_;
    auto pending = chats->addMember(std::move(chatId), std::move(memberId));
    auto result = co_await std::move(pending);
    if (result == ChatMemberChangeResult::forbidden) showMembershipRefused();
    co_return result;
}

Future<ChatMemberChangeResult> ChatController::removeRoomMember(std::string chatId, std::string memberId) {
    auto chats = chatRepository_;
    auto pending = chats->removeMember(std::move(chatId), std::move(memberId));
    auto result = co_await std::move(pending);
    if (result == ChatMemberChangeResult::forbidden) showMembershipRefused();
    co_return result;
}

void ChatController::notifyMembers(const Chat& room, const NewChat& chat, const std::optional<Message>& first) {
    auto notifications = notificationRepository_;
    std::string senderName = "Someone";
    try {
        if (auto me = ref().read(currentUserProvider)) senderName = me->displayName();
    } catch (...) {
    }
    std::vector<Future<NotificationModel>> sends;
    if (chat.roomType == ChatType::group) {
        for (const auto& member : chat.memberIds) {
            if (member == currentUserId_) continue;
            sends.push_back(notifications->createNotification(member, room.id, currentUserId_, senderName,
                                                              NotificationType::addedToChatGroup));
        }
    } else if (first) {
        auto other = std::find_if(chat.memberIds.begin(), chat.memberIds.end(),
                                  [&](const std::string& id) { return id != currentUserId_; });
        if (other != chat.memberIds.end())
            sends.push_back(notifications->createNotification(*other, room.id, currentUserId_, senderName,
                                                              NotificationType::directMessage, first->id));
    }
    if (!sends.empty()) notifyInBackground(notifications, std::move(sends)).ignore();
}

Future<std::optional<std::string>> ChatController::createChat(NewChat chat) {
    auto self = shared_from_this();
    auto chats = chatRepository_;
    auto follows = followRepository_;
    const std::string me = currentUserId_;
    self->publish([](ChatState& s) { s.updateStatus = StateStatus::loading; });
    std::exception_ptr failure;
    std::optional<std::string> storedRoom;
    try {
        const bool hasMessage = chat.messageText.has_value() || chat.image.has_value();
        if (chat.roomType == ChatType::oneToOne && chat.memberIds.size() == 2) {
            if (auto existing = self->findExistingOneToOneChat(chat.memberIds)) {
                if (hasMessage) {
                    auto pendingFirst = self->firstMessage(existing->id, chat);
                    auto first = co_await std::move(pendingFirst);
                    auto pendingSend = self->sendFirstMessage(first);
                    auto followUp = co_await std::move(pendingSend);
                    self->updateLastMessage(first);
                    if (followUp) self->updateLastMessage(*followUp);
                }
                self->publish([](ChatState& s) { s.updateStatus = StateStatus::success; });
                co_return existing->id;
            }
        }
        Chat room;
        room.id = newUuidText();
        room.createdAt = nowUtc();
        room.roomName = chat.roomName;
        room.adminId = me;
        room.roomType = chat.roomType;
        room.memberUIDs = chat.memberIds;
        std::vector<FollowModel> memberships;
        for (const auto& member : chat.memberIds) {
            memberships.push_back(FollowModel{newUuidText(), member, room.id, FollowKind::chat});
            room.memberFollowModelIds.push_back(memberships.back().id);
        }
        std::optional<Message> first;
        if (hasMessage) {
            auto pendingFirst = self->firstMessage(room.id, chat);
            first = co_await std::move(pendingFirst);
            self->stopIfOutlived(me);
        }
        auto pendingRoom = chats->createChat(room);
        co_await std::move(pendingRoom);
        storedRoom = room.id;
        // The memberships and the first message go out with the bearer of
        // whoever is signed in now: only while that is still the creator.
        self->stopIfOutlived(me);

        std::vector<Future<bool>> own;
        std::vector<Future<ChatMemberChangeResult>> added;
        for (const auto& membership : memberships) {
            if (membership.followerId == me) own.push_back(follows->createFollow(membership));
            else added.push_back(self->addRoomMember(room.id, membership.followerId));
        }
        for (auto& f : own) {
            auto made = co_await std::move(f);
            (void)made;
        }
        for (auto& f : added) {
            auto result = co_await std::move(f);
            (void)result;
        }
        self->stopIfOutlived(me);
        if (first) {
            auto pendingSend = self->sendFirstMessage(*first);
            auto followUp = co_await std::move(pendingSend);
            room.lastMessage = followUp ? followUp : first;
            self->stopIfOutlived(me);
        }
        self->publish([&](ChatState& s) {
            s.chats.insert(s.chats.begin(), room);
            s.updateStatus = StateStatus::success;
        });
        // The room is made: notifications go on without holding it up.
        self->notifyMembers(room, chat, first);
        co_return room.id;
    } catch (...) {
        failure = std::current_exception();
    }
    reportChatFailure("createChat", failure);
    if (storedRoom) {
        // The room exists: its id is answered, so a retry does not make it
        // twice, and the failure shows.
        self->publish([&](ChatState& s) { s.updateStatus = StateStatus::error; });
        co_return storedRoom;
    }
    self->publish([](ChatState& s) { s.updateStatus = StateStatus::error; });
    co_return std::nullopt;
}

Future<void> ChatController::updateChat(Chat edited, std::vector<std::string> membersToAdd,
                                        std::vector<std::string> membersToRemove) {
    auto self = shared_from_this();
    auto chats = chatRepository_;
    const std::string me = currentUserId_;
    const ChatState before = self->shown();
    auto it = std::find_if(before.chats.begin(), before.chats.end(), [&](const Chat& c) { return c.id == edited.id; });
    const std::optional<Chat> original = it == before.chats.end() ? std::nullopt : std::optional<Chat>(*it);
    self->publish([](ChatState& s) { s.updateStatus = StateStatus::loading; });
    std::exception_ptr failure;
    try {
        auto pendingUpdate = chats->updateChat(edited);
        std::vector<Future<ChatMemberChangeResult>> additions;
        for (const auto& id : membersToAdd) additions.push_back(self->addRoomMember(edited.id, id));
        auto updated = co_await std::move(pendingUpdate);
        bool allTaken = updated;
        for (auto& f : additions) {
            auto result = co_await std::move(f);
            allTaken = allTaken && result == ChatMemberChangeResult::success;
        }
        for (const auto& id : membersToRemove) {
            self->stopIfOutlived(me);
            auto pendingRemoval = self->removeRoomMember(edited.id, id);
            auto result = co_await std::move(pendingRemoval);
            allTaken = allTaken && result == ChatMemberChangeResult::success;
        }
        if (!allTaken) throw ChatOperationRefused("the server refused a change");
        std::vector<std::string> members = original ? original->memberUIDs : edited.memberUIDs;
        for (const auto& id : membersToAdd)
            if (std::find(members.begin(), members.end(), id) == members.end()) members.push_back(id);
        std::erase_if(members, [&](const std::string& id) {
            return std::find(membersToRemove.begin(), membersToRemove.end(), id) != membersToRemove.end();
        });
        const Chat shownRoom = edited.copyWith({.memberUIDs = members});
        self->publish([&](ChatState& s) {
            for (auto& c : s.chats)
                if (c.id == shownRoom.id) c = shownRoom;
            s.updateStatus = StateStatus::success;
        });
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    reportChatFailure("updateChat", failure);
    self->publish([&](ChatState& s) {
        if (original)
            for (auto& c : s.chats)
                if (c.id == original->id) c = *original;
        s.updateStatus = StateStatus::error;
    });
}

Future<void> ChatController::leaveChat(std::string chatId) {
    auto self = shared_from_this();
    auto follows = followRepository_;
    std::exception_ptr failure;
    try {
        auto pendingLeave = follows->deleteFollow(FollowModel{"", self->currentUserId_, chatId, FollowKind::chat});
        auto left = co_await std::move(pendingLeave);
        if (!left) throw ChatOperationRefused("the server kept the membership");
        self->publish([&](ChatState& s) {
            std::erase_if(s.chats, [&](const Chat& c) { return c.id == chatId; });
            s.status = StateStatus::success;
        });
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    reportChatFailure("leaveChat", failure);
    self->publish([](ChatState& s) { s.status = StateStatus::error; });
}

// The server deletes the room with its messages, their photos, the
// memberships and the notifications; a refusal keeps the room.
Future<void> ChatController::deleteChat(std::string chatId) {
    auto self = shared_from_this();
    auto chats = chatRepository_;
    self->publish([](ChatState& s) { s.updateStatus = StateStatus::loading; });
    std::exception_ptr failure;
    try {
        auto pendingDelete = chats->deleteChat(chatId);
        auto deleted = co_await std::move(pendingDelete);
        if (!deleted) throw ChatOperationRefused("the server kept the room");
        self->publish([&](ChatState& s) {
            std::erase_if(s.chats, [&](const Chat& c) { return c.id == chatId; });
            s.updateStatus = StateStatus::success;
        });
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    reportChatFailure("deleteChat", failure);
    self->publish([](ChatState& s) { s.updateStatus = StateStatus::error; });
}

const platform::AsyncNotifierProvider<ChatController> chatControllerProvider("chatControllerProvider");

const platform::Provider<std::vector<Chat>> chatListProvider(
    "chatListProvider",
    [](platform::Ref ref) {
        const auto state = ref.watch(chatControllerProvider);
        const ChatState* s = state.valueOrNull();
        return s ? s->chats : std::vector<Chat>{};
    },
    platform::Lifetime::autoDispose);

const platform::Provider<platform::AsyncValue<std::vector<Chat>>> chatsProvider(
    "chatsProvider",
    [](platform::Ref ref) -> platform::AsyncValue<std::vector<Chat>> {
        using Rooms = platform::AsyncValue<std::vector<Chat>>;
        const auto state = ref.watch(chatControllerProvider);
        const ChatState* s = state.valueOrNull();
        if (s == nullptr) {
            if (state.hasError()) return Rooms::error(state.error());
            return Rooms::loading();
        }
        if (s->status == StateStatus::loading) return Rooms::loading();
        if (s->status != StateStatus::error || !s->chats.empty()) {
            std::vector<Chat> shown;
            for (const auto& c : s->chats)
                if (c.memberUIDs.size() > 1) shown.push_back(c);
            return Rooms::data(std::move(shown));
        }
        return Rooms::error(std::make_exception_ptr(std::runtime_error("Chats failed to load")));
    },
    platform::Lifetime::autoDispose);

const platform::Provider<ChatPollingStarter> chatPollingStarterProvider(
    "chatPollingStarterProvider", [](platform::Ref) { return ChatPollingStarter(); });

}  // namespace quorvane
