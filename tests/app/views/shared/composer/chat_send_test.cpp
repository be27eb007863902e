// One press of the chat composer's send, headless on the test loop: the
// messages it makes and their order and captions, their delivery one after
// another with the stored photo, the caption the server dropped sent again,
// and each message marked on its own when its photo or its store fails.
#include <gtest/gtest.h>

#include <map>

#include "app/models/cases/case_model.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/chat/chat_repository_provider.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/notifications/notification_repository_provider.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/repositories/user/user_repository_provider.h"
#include "app/views/chat/controller/chat_controller.h"
#include "app/views/chat/controller/pending_messages.h"
#include "app/services/auth/session/session_end.h"
#include "app/views/shared/composer/chat_send.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/views/chat/chat_fakes.h"

namespace quorvane {
namespace {

using namespace chat_fakes;
using Json = nlohmann::ordered_json;

PostablePtr sendCase(const std::string& id) {
    return std::make_shared<CaseModel>(CaseModel::fromJson(Json{{"id", id}, {"ownerId", "u2"}, {"title", "Molar"}}));
}

ChatSendInput sendInput(std::string text, bool photo, PostablePtr post) {
    ChatSendInput in;
    in.chatId = "room-1";
    in.creatorId = "me";
    in.text = std::move(text);
    in.hasPhoto = photo;
    in.post = std::move(post);
    in.now = platform::DateTime::utc(2026, 5, 1, 9, 30);
    int n = 0;
    in.newId = [n]() mutable { return "m" + std::to_string(++n); };
    return in;
}

struct Shape {
    MessageType type;
    std::string message;
    std::optional<std::string> caption;
};

TEST(ChatSendPlan, MessagesComeInTheOrderPostPhotoTextWithTheCaptionOnTheFirst) {
    struct Case {
        const char* name;
        std::string text;
        bool photo;
        bool post;
        std::vector<Shape> expected;
    };
    const std::vector<Case> cases = {
        {"text only", "Hello", false, false, {{MessageType::text, "Hello", std::nullopt}}},
        {"photo with text", "Look", true, false, {{MessageType::image, "", "Look"}}},
        {"post without text", "", false, true, {{MessageType::postable, "c9", std::nullopt}}},
        {"post, photo and text",
         "See both",
         true,
         true,
         {{MessageType::postable, "c9", "See both"}, {MessageType::image, "", std::nullopt}}},
        {"photo alone", "", true, false, {{MessageType::image, "", std::nullopt}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChatSendPlan plan = planChatSend(sendInput(c.text, c.photo, c.post ? sendCase("c9") : nullptr));
        ASSERT_EQ(plan.messages.size(), c.expected.size());
        for (std::size_t i = 0; i < plan.messages.size(); ++i) {
            const Message& m = plan.messages[i];
            EXPECT_EQ(m.messageType, c.expected[i].type);
            EXPECT_EQ(m.message, c.expected[i].message);
            EXPECT_EQ(m.caption, c.expected[i].caption);
            EXPECT_EQ(m.status, MessageStatus::sending);
            EXPECT_EQ(m.chatId, "room-1");
            EXPECT_EQ(m.creatorId, "me");
            EXPECT_TRUE(m.createdAt.isUtc());
        }
        EXPECT_EQ(plan.photoIndex, c.photo ? (c.post ? 1 : 0) : -1);
    }
    EXPECT_TRUE(planChatSend(sendInput("", false, nullptr)).messages.empty());
}

TEST(ChatSendPlan, ThePhotoRecordIsNamedNeutrallyAndKeepsTheFileNameOnTheDevice) {
    const PickedFile file = PickedFile::inMemory("/home/me/Patient Smith.png", {1, 2, 3}, std::string("image/png"));
    const PhotoModel p = chatPhotoRecord(file, {1, 2, 3}, "m1");
    EXPECT_EQ(p.parentId, std::optional<std::string>("m1"));
    EXPECT_EQ(p.name, std::optional<std::string>("photo_1.png"));
    EXPECT_EQ(p.localOriginalName, std::optional<std::string>("Patient Smith.png"));
    EXPECT_EQ(p.mimeType, std::optional<std::string>("image/png"));
    ASSERT_TRUE(p.body.has_value());
    EXPECT_EQ(p.body->size(), 3u);
    EXPECT_FALSE(p.id.empty());
}

// The server's answer per message type; a text message is always stored.
class AnsweringChats : public FakeChats {
public:
    using FakeChats::FakeChats;
    std::map<int, MessageCreateResult> byType;
    // Held: the answers wait for the test.
    bool hold = false;
    std::vector<platform::Promise<MessageCreateResult>> held;
    Future<MessageCreateResult> createMessageDetailed(Message message) override {
        sentMessages.push_back(message);
        if (hold) {
            held.emplace_back();
            return held.back().future();
        }
        auto it = byType.find(message.messageType.index());
        return Future<MessageCreateResult>::ready(it == byType.end() ? MessageCreateResult{true, true} : it->second);
    }
};

class ChatSendDeliveryTest : public ::testing::Test {
protected:
    Calls calls;
    std::shared_ptr<AnsweringChats> chats = std::make_shared<AnsweringChats>(calls);
    std::shared_ptr<FakeChatGallery> gallery = std::make_shared<FakeChatGallery>(calls);
    std::shared_ptr<FakeChatFollows> follows = std::make_shared<FakeChatFollows>(calls);
    std::shared_ptr<FakeChatNotifications> notifications = std::make_shared<FakeChatNotifications>(calls);
    std::shared_ptr<AskedUsers> users = std::make_shared<AskedUsers>();
    platform::TestEventLoop loop;
    std::unique_ptr<platform::ProviderContainer> container;
    std::vector<platform::ProviderSubscription> keep;

    void SetUp() override {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(chatRepositoryProvider.overrideWithValue(chats));
        o.overrides.push_back(galleryRepositoryProvider.overrideWithValue(gallery));
        o.overrides.push_back(followRepositoryProvider.overrideWithValue(follows));
        o.overrides.push_back(notificationRepositoryProvider.overrideWithValue(notifications));
        o.overrides.push_back(userRepositoryProvider.overrideWithValue(std::static_pointer_cast<UserRepository>(users)));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWith(
            [](platform::Ref) { return platform::makeReadyFuture(std::string("me")); }));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::optional<std::string>("me")));
        o.overrides.push_back(chatPollingStarterProvider.overrideWithValue([](const platform::Ref&) {}));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        keep.push_back(platform::listen(*container, pendingMessagesProvider, [](const auto*, const auto&) {}));
        keep.push_back(platform::listen(*container, chatControllerProvider, [](const auto*, const auto&) {}));
        loop.runUntilIdle();
    }
    void TearDown() override {
        keep.clear();
        container.reset();
        loop.runUntilIdle();
    }
    std::vector<Message> pending() {
        return pendingMessagesOf(platform::read(*container, pendingMessagesProvider), "room-1");
    }
    static PickedFile photo() { return PickedFile::inMemory("/tmp/x.jpg", {0xff, 0xd8, 0xff}, std::string("image/jpeg")); }
};

TEST_F(ChatSendDeliveryTest, PostAndPhotoGoOneAfterTheOtherThePhotoStoredFirst) {
    ChatSendPlan plan = planChatSend(sendInput("Both", true, sendCase("c9")));
    auto sending = deliverChatSend(*container, plan, photo());
    // Both show at once as pending, before anything is stored.
    ASSERT_EQ(pending().size(), 2u);
    loop.runUntilIdle();
    ASSERT_TRUE(sending.isReady());
    ASSERT_EQ(chats->sentMessages.size(), 2u);
    EXPECT_EQ(chats->sentMessages[0].messageType, MessageType::postable);
    EXPECT_EQ(chats->sentMessages[0].caption, std::optional<std::string>("Both"));
    EXPECT_EQ(chats->sentMessages[1].messageType, MessageType::image);
    EXPECT_EQ(chats->sentMessages[1].status, MessageStatus::sent);
    ASSERT_TRUE(chats->sentMessages[1].photo.has_value());
    EXPECT_EQ(chats->sentMessages[1].photo->id.rfind("stored-", 0), 0u) << "the stored photo rides on the message";
    EXPECT_FALSE(chats->sentMessages[1].photo->body.has_value());
    ASSERT_EQ(gallery->uploads.size(), 1u);
    EXPECT_EQ(gallery->uploads[0].parentId, std::optional<std::string>(plan.messages[1].id));
    for (const Message& m : pending()) EXPECT_NE(m.status, MessageStatus::failed);
}

TEST_F(ChatSendDeliveryTest, ACaptionTheServerDroppedFollowsAsATextMessage) {
    chats->byType[MessageType(MessageType::image).index()] = MessageCreateResult{true, false};
    auto sending = deliverChatSend(*container, planChatSend(sendInput("Caption me", true, nullptr)), photo());
    loop.runUntilIdle();
    ASSERT_TRUE(sending.isReady());
    ASSERT_EQ(chats->sentMessages.size(), 2u);
    EXPECT_EQ(chats->sentMessages[0].messageType, MessageType::image);
    EXPECT_EQ(chats->sentMessages[1].messageType, MessageType::text);
    EXPECT_EQ(chats->sentMessages[1].message, "Caption me");
    EXPECT_FALSE(chats->sentMessages[1].caption.has_value());
    EXPECT_NE(chats->sentMessages[1].id, chats->sentMessages[0].id);
}

TEST_F(ChatSendDeliveryTest, APhotoWithoutAStoredCopyFailsItsMessageAndNeverTravelsInline) {
    gallery->stores = false;
    ChatSendPlan plan = planChatSend(sendInput("Secret", true, sendCase("c9")));
    auto sending = deliverChatSend(*container, plan, photo());
    loop.runUntilIdle();
    ASSERT_TRUE(sending.isReady());
    ASSERT_EQ(chats->sentMessages.size(), 1u) << "only the post message is stored";
    EXPECT_EQ(chats->sentMessages[0].messageType, MessageType::postable);
    const auto shown = pending();
    ASSERT_EQ(shown.size(), 2u);
    for (const Message& m : shown) {
        if (m.id == plan.messages[1].id) EXPECT_EQ(m.status, MessageStatus::failed);
        else EXPECT_NE(m.status, MessageStatus::failed);
    }
}

TEST_F(ChatSendDeliveryTest, ARefusedStoreMarksOnlyThatMessageFailed) {
    chats->byType[MessageType(MessageType::postable).index()] = MessageCreateResult::failure();
    ChatSendPlan plan = planChatSend(sendInput("", true, sendCase("c9")));
    auto sending = deliverChatSend(*container, plan, photo());
    loop.runUntilIdle();
    ASSERT_TRUE(sending.isReady());
    EXPECT_EQ(chats->sentMessages.size(), 2u) << "the photo message still goes after the refused post";
    for (const Message& m : pending()) {
        if (m.id == plan.messages[0].id) EXPECT_EQ(m.status, MessageStatus::failed);
        else EXPECT_NE(m.status, MessageStatus::failed);
    }
}

// One process, two members: the demo member's send is in flight when she
// signs out and the next member's session begins; what is left of her send
// goes nowhere and shows nowhere.
TEST_F(ChatSendDeliveryTest, ASendInFlightAtSignOutLeavesNothingForTheNextMember) {
    chats->hold = true;
    ChatSendPlan plan = planChatSend(sendInput("Mine", true, sendCase("c9")));
    auto sending = deliverChatSend(*container, plan, photo());
    loop.runUntilIdle();
    ASSERT_EQ(chats->sentMessages.size(), 1u) << "the post message is held";
    keep.clear();
    resetSessionScopedProviders(*container);
    keep.push_back(platform::listen(*container, pendingMessagesProvider, [](const auto*, const auto&) {}));
    loop.runUntilIdle();
    chats->held.front().setValue(MessageCreateResult{true, true});
    loop.runUntilIdle();
    EXPECT_TRUE(sending.isReady());
    EXPECT_EQ(chats->sentMessages.size(), 1u) << "her photo message is not sent after she left";
    EXPECT_TRUE(gallery->uploads.empty());
    EXPECT_TRUE(pending().empty()) << "the next member's room shows none of her sends";
}

}  // namespace
}  // namespace quorvane
