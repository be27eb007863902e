#pragma once
// Backends for the chat controller's tests: each answers what the test set,
// at once or when the test lets a held answer go, and records the calls.
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/repositories/chat/chat_repository.h"
#include "app/repositories/follow/follow_repository.h"
#include "app/repositories/notifications/notification_repository.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/user/user_repository.h"

namespace quorvane::chat_fakes {

using platform::Future;

struct Calls {
    std::vector<std::string> names;
    void add(std::string name) { names.push_back(std::move(name)); }
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& c : names) n += c == name;
        return n;
    }
};

template <class T>
Future<T> failedWith(const char* text) {
    return Future<T>::failed(std::make_exception_ptr(std::runtime_error(text)));
}

class FakeChats : public ChatRepository {
public:
    explicit FakeChats(Calls& calls) : calls_(calls) {}

    ChatList rooms;
    bool failRooms = false;
    std::map<std::string, std::optional<Message>> last;
    bool failLast = false;
    bool failCreate = false;
    bool updateTaken = true;
    bool deleteTaken = true;
    std::map<std::string, ChatMemberChangeResult> memberResults;  // by user id
    MessageCreateResult messageResult{true, true};
    std::vector<Message> sentMessages;
    std::vector<Chat> createdRooms;
    std::vector<Chat> updatedRooms;
    // Held: the update's answer waits for the test.
    bool holdUpdate = false;
    std::deque<platform::Promise<bool>> heldUpdates;

    Future<ChatList> getChats(std::string) override { return Future<ChatList>::ready(rooms); }
    Future<ChatList> readChats(std::string) override {
        calls_.add("readChats");
        if (failRooms) return failedWith<ChatList>("rooms read failed: <html>body</html>");
        return Future<ChatList>::ready(rooms);
    }
    Future<ChatList> getChatSummaries(ChatRestLoader loader, std::string) override { return loader(); }
    Future<std::optional<Chat>> getChatById(std::string) override { return Future<std::optional<Chat>>::ready(std::nullopt); }
    Future<std::optional<ChatComposite>> getChatComposite(std::string, std::vector<std::string>) override {
        return Future<std::optional<ChatComposite>>::ready(std::nullopt);
    }
    Future<std::vector<Message>> getMessages(std::string, int, std::optional<std::string>) override {
        return Future<std::vector<Message>>::ready({});
    }
    Future<std::optional<Message>> getLastMessage(std::string) override {
        return Future<std::optional<Message>>::ready(std::nullopt);
    }
    Future<LastMessages> getLastMessagesBatch(std::vector<std::string>) override { return Future<LastMessages>::ready(last); }
    Future<LastMessages> readLastMessagesBatch(std::vector<std::string>) override {
        calls_.add("readLastMessagesBatch");
        if (failLast) return failedWith<LastMessages>("last messages failed");
        return Future<LastMessages>::ready(last);
    }
    Future<void> createChat(Chat chat) override {
        calls_.add("createChat");
        if (failCreate) return failedWith<void>("Failed to create chat room - statusCode: 500 {\"secret\": \"body\"}");
        createdRooms.push_back(chat);
        return platform::makeReadyFuture();
    }
    Future<bool> updateChat(Chat chat) override {
        calls_.add("updateChat");
        updatedRooms.push_back(chat);
        if (holdUpdate) {
            heldUpdates.emplace_back();
            return heldUpdates.back().future();
        }
        return Future<bool>::ready(updateTaken);
    }
    Future<bool> deleteChat(std::string) override {
        calls_.add("deleteChat");
        return Future<bool>::ready(deleteTaken);
    }
    Future<ChatMemberChangeResult> addMember(std::string, std::string userId) override {
        calls_.add("addMember:" + userId);
        auto it = memberResults.find(userId);
        return Future<ChatMemberChangeResult>::ready(it == memberResults.end() ? ChatMemberChangeResult::success : it->second);
    }
    Future<ChatMemberChangeResult> removeMember(std::string, std::string userId) override {
        calls_.add("removeMember:" + userId);
        auto it = memberResults.find(userId);
        return Future<ChatMemberChangeResult>::ready(it == memberResults.end() ? ChatMemberChangeResult::success : it->second);
    }
    Future<MessageCreateResult> createMessageDetailed(Message message) override {
        calls_.add("createMessage");
        sentMessages.push_back(message);
        return Future<MessageCreateResult>::ready(messageResult);
    }
    Future<bool> createMessage(Message message) override {
        calls_.add("createMessage");
        sentMessages.push_back(message);
        return Future<bool>::ready(true);
    }
    Future<bool> deleteMessage(std::string) override { return Future<bool>::ready(true); }
    Future<bool> deleteMessages(std::string) override {
        calls_.add("deleteMessages");
        return Future<bool>::ready(true);
    }

private:
    Calls& calls_;
};

class FakeChatFollows : public FollowRepository {
public:
    explicit FakeChatFollows(Calls& calls) : calls_(calls) {}
    std::map<std::string, std::vector<FollowModel>> members;
    bool failMembers = false;
    bool leaveTaken = true;
    std::vector<FollowModel> made;
    std::vector<FollowModel> removed;

    Future<std::vector<FollowModel>> getFollowing(std::string) override { return Future<std::vector<FollowModel>>::ready({}); }
    Future<std::vector<FollowModel>> getFollowers(std::string) override { return Future<std::vector<FollowModel>>::ready({}); }
    Future<std::vector<FollowModel>> getConnectRequests(std::string) override {
        return Future<std::vector<FollowModel>>::ready({});
    }
    Future<std::map<std::string, std::vector<FollowModel>>> getFollowersBatch(std::vector<std::string>, FollowKind) override {
        return Future<std::map<std::string, std::vector<FollowModel>>>::ready(members);
    }
    Future<std::map<std::string, std::vector<FollowModel>>> readFollowersBatch(std::vector<std::string>,
                                                                               FollowKind kind) override {
        calls_.add(std::string("readFollowersBatch:") + std::string(kind.name()));
        if (failMembers) return failedWith<std::map<std::string, std::vector<FollowModel>>>("followers failed");
        return Future<std::map<std::string, std::vector<FollowModel>>>::ready(members);
    }
    Future<bool> createFollow(FollowModel follow) override {
        calls_.add("createFollow");
        made.push_back(follow);
        return Future<bool>::ready(true);
    }
    Future<ConnectRequestOutcome> requestConnect(FollowModel) override {
        return Future<ConnectRequestOutcome>::ready(ConnectRequestOutcome::failed);
    }
    Future<bool> acceptConnectRequest(std::string) override { return Future<bool>::ready(false); }
    Future<bool> deleteFollowById(std::string) override { return Future<bool>::ready(false); }
    Future<bool> deleteFollow(FollowModel follow) override {
        calls_.add("deleteFollow");
        removed.push_back(follow);
        return Future<bool>::ready(leaveTaken);
    }
    Future<bool> deleteFollowsByFollowingId(std::string) override {
        calls_.add("deleteFollowsByFollowingId");
        return Future<bool>::ready(true);
    }

private:
    Calls& calls_;
};

class FakeChatGallery : public GalleryRepository {
public:
    explicit FakeChatGallery(Calls& calls) : calls_(calls) {}
    bool stores = true;
    std::vector<PhotoModel> uploads;

    Future<std::optional<PhotoModel>> uploadPhoto(PhotoModel photo, std::optional<std::string>) override {
        calls_.add("uploadPhoto");
        uploads.push_back(photo);
        if (!stores) return Future<std::optional<PhotoModel>>::ready(std::nullopt);
        photo.id = "stored-" + photo.id;
        photo.body.reset();
        return Future<std::optional<PhotoModel>>::ready(photo);
    }
    Future<PhotoUploadOutcome> uploadPhotoWithOutcome(PhotoModel, UploadProgress, UploadOptions) override {
        return platform::Promise<PhotoUploadOutcome>().future();
    }
    Future<std::vector<PhotoModel>> getPhotosByParent(std::string, bool) override {
        return Future<std::vector<PhotoModel>>::ready({});
    }
    Future<std::map<std::string, std::vector<PhotoModel>>> getPhotosByParentBatch(
        std::vector<std::string>, std::optional<std::vector<ImageTier>>) override {
        return Future<std::map<std::string, std::vector<PhotoModel>>>::ready({});
    }
    Future<std::optional<PhotoModel>> getPhotoByParentLast(std::string) override {
        return Future<std::optional<PhotoModel>>::ready(std::nullopt);
    }
    Future<std::optional<PhotoModel>> getPhotoById(std::string) override {
        return Future<std::optional<PhotoModel>>::ready(std::nullopt);
    }
    Future<void> deletePhoto(std::string, bool) override { return platform::makeReadyFuture(); }
    Future<void> deletePhotosByParent(std::string) override {
        calls_.add("deletePhotosByParent");
        return platform::makeReadyFuture();
    }
    Future<PhotoModel> markPhotoAsPrimary(std::string) override { return platform::Promise<PhotoModel>().future(); }
    Future<std::vector<PhotoModel>> reorderPhotos(std::string, std::vector<PhotoOrder>) override {
        return Future<std::vector<PhotoModel>>::ready({});
    }

private:
    Calls& calls_;
};

class FakeChatNotifications : public NotificationRepository {
public:
    Future<NotificationPage> getNotificationPage(std::string, std::int64_t,
                                                 std::optional<NotificationPageContinuation>) override {
        return Future<NotificationPage>::ready(NotificationPage{});
    }
    Future<std::int64_t> getUnreadCount(std::string) override { return Future<std::int64_t>::ready(0); }
    Future<bool> markAsRead(std::string) override { return Future<bool>::ready(true); }
    Future<bool> markAllAsRead(std::string) override { return Future<bool>::ready(true); }
    Future<bool> deleteNotificationById(std::string) override { return platform::makeReadyFuture(true); }
    Future<bool> deleteNotificationsByUserId(std::string) override { return platform::makeReadyFuture(true); }
    explicit FakeChatNotifications(Calls& calls) : calls_(calls) {}
    bool fail = false;
    std::vector<std::tuple<std::string, std::string, std::string>> sent;  // receiver, type, second reference

    Future<NotificationModel> createNotification(std::string receiverId, std::string referenceId, std::string senderId,
                                                 std::string senderName, NotificationType type,
                                                 std::optional<std::string> second) override {
        (void)referenceId;
        (void)senderId;
        (void)senderName;
        calls_.add("createNotification");
        sent.emplace_back(receiverId, std::string(type.wireName()), second.value_or(""));
        if (fail) return failedWith<NotificationModel>("notification refused");
        return Future<NotificationModel>::ready(NotificationModel{});
    }
    Future<void> deleteNotification(std::string, std::string, std::string, NotificationType) override {
        return platform::makeReadyFuture();
    }
    Future<bool> deleteNotificationsByReferenceId(std::string) override {
        calls_.add("deleteNotificationsByReferenceId");
        return Future<bool>::ready(true);
    }

private:
    Calls& calls_;
};

// Members looked up for names and avatars: the ids asked for are recorded,
// nobody more is found.
class AskedUsers : public UserRepository {
public:
    std::vector<std::string> asked;
    std::vector<UserModel> listed;
    Future<std::optional<UserModel>> getUserById(std::string) override {
        return Future<std::optional<UserModel>>::ready(std::nullopt);
    }
    Future<std::vector<UserModel>> getUsersByIds(std::vector<std::string> ids) override {
        asked.insert(asked.end(), ids.begin(), ids.end());
        return Future<std::vector<UserModel>>::ready({});
    }
    Future<platform::Owned<std::vector<UserModel>>> getUsers(bool) override {
        return Future<platform::Owned<std::vector<UserModel>>>::ready(platform::Owned<std::vector<UserModel>>(listed));
    }
    Future<std::optional<std::vector<UserModel>>> getUsersSummary(std::vector<std::string> ids) override {
        asked.insert(asked.end(), ids.begin(), ids.end());
        return Future<std::optional<std::vector<UserModel>>>::ready(std::vector<UserModel>{});
    }
    Future<std::map<std::string, PhotoModel>> getAvatarsByUserIds(std::vector<std::string>) override {
        return Future<std::map<std::string, PhotoModel>>::ready({});
    }
    Future<nlohmann::ordered_json> getUserMetadataByUserId(std::string) override {
        return platform::Promise<nlohmann::ordered_json>().future();
    }
    Future<UserModel> updateUserProfile(std::string, nlohmann::ordered_json) override {
        return platform::Promise<UserModel>().future();
    }
    Future<void> changeOwnPassword(std::string, std::string) override { return platform::makeReadyFuture(); }
    Future<void> signOutEverywhere() override { return platform::makeReadyFuture(); }
    Future<void> deleteUser() override { return platform::makeReadyFuture(); }
};

}  // namespace quorvane::chat_fakes
