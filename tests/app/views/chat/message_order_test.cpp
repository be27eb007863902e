// The open room's pure parts: the chronological order, merging pages by
// id, the final merge of page, live tail, older pages and pending sends,
// the pending sends' store, and the message list's order, keys and day
// lines (the program runs with TZ=America/New_York).
#include <gtest/gtest.h>

#include "app/views/chat/components/messages_list_order.h"
#include "app/views/chat/controller/pending_messages.h"
#include "app/views/chat/providers/message_order.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using platform::DateTime;

Message msg(const std::string& id, DateTime at, MessageStatus status = MessageStatus::sent,
            const std::string& text = "") {
    Message m;
    m.id = id;
    m.chatId = "room";
    m.creatorId = "u2";
    m.message = text.empty() ? id : text;
    m.messageType = MessageType::text;
    m.createdAt = at;
    m.status = status;
    return m;
}
DateTime minute(int m) { return DateTime::utc(2026, 3, 20, 10, m); }

std::vector<std::string> idsOf(const std::vector<Message>& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m.id);
    return out;
}

PhotoModel photo(const std::string& id) {
    PhotoModel p;
    p.id = id;
    return p;
}

TEST(MessageOrder, SameInstantGoesByIdAndOnlyTheSameIdAndInstantAreEqual) {
    const Message a = msg("a", minute(1)), b = msg("b", minute(1)), early = msg("z", minute(0));
    EXPECT_LT(compareMessagesChronologically(a, b), 0);
    EXPECT_GT(compareMessagesChronologically(b, a), 0);
    EXPECT_LT(compareMessagesChronologically(early, a), 0);
    EXPECT_EQ(compareMessagesChronologically(a, msg("a", minute(1))), 0);
    // An instant written in local time is the same instant.
    EXPECT_EQ(compareMessagesChronologically(a, msg("a", minute(1).toLocal())), 0);
}

TEST(MessageOrder, MergingPagesKeepsOneMessagePerIdTheSecondListWinning) {
    const std::vector<Message> first = {msg("c", minute(3), MessageStatus::sent, "old c"), msg("a", minute(1)),
                                        msg("a", minute(1), MessageStatus::sent, "later a")};
    const std::vector<Message> second = {msg("b", minute(2)), msg("c", minute(3), MessageStatus::sent, "new c")};
    const auto merged = mergeMessagePages(first, second);
    EXPECT_EQ(idsOf(merged), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(merged[0].message, "later a");
    EXPECT_EQ(merged[2].message, "new c");
    EXPECT_TRUE(mergeMessagePages({}, {}).empty());
}

TEST(MessageOrder, NewMessagesAreTheUnknownOnesOnceInOrder) {
    const std::vector<Message> list = {msg("d", minute(4)), msg("a", minute(1)), msg("d", minute(9)), msg("b", minute(2))};
    const auto fresh = newMessagesFrom(list, {"a"});
    EXPECT_EQ(idsOf(fresh), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(fresh[1].createdAt, minute(4)) << "the first occurrence of an id is kept";
}

// The page wins over the older pages, they over the live tail, and it over
// a pending send; a pending send's photo stays on a copy without one.
TEST(MessageOrder, TheRoomMergeOrdersTheSourcesAndKeepsAPendingPhoto) {
    Message pendingPhoto = msg("p1", minute(5), MessageStatus::sending);
    pendingPhoto.messageType = MessageType::image;
    pendingPhoto.photo = photo("local");
    const Message pendingText = msg("p2", minute(6), MessageStatus::failed);
    const std::vector<Message> pending = {pendingPhoto, pendingText, msg("dup", minute(2), MessageStatus::sending, "pending")};
    Message serverPhoto = msg("p1", minute(5));
    serverPhoto.messageType = MessageType::image;
    const std::vector<Message> live = {serverPhoto, msg("dup", minute(2), MessageStatus::sent, "live")};
    const std::vector<Message> older = {msg("o1", minute(0)), msg("dup", minute(2), MessageStatus::sent, "older")};
    const std::vector<Message> page = {msg("dup", minute(2), MessageStatus::sent, "page"), msg("n1", minute(3))};

    const auto shown = mergeChatMessages(page, live, older, pending);
    EXPECT_EQ(idsOf(shown), (std::vector<std::string>{"o1", "dup", "n1", "p1", "p2"}));
    EXPECT_EQ(shown[1].message, "page");
    ASSERT_TRUE(shown[3].photo.has_value());
    EXPECT_EQ(shown[3].photo->id, "local");
    EXPECT_EQ(shown[3].status, MessageStatus::sent) << "the server's copy stands in for the pending send";
    EXPECT_EQ(shown[4].status, MessageStatus::failed);

    // Once the server's copy carries a photo of its own, that one shows.
    serverPhoto.photo = photo("stored");
    const auto later = mergeChatMessages(page, {serverPhoto}, older, pending);
    EXPECT_EQ(later[3].photo->id, "stored");

    // Without the live tail the older copy wins over the pending one.
    EXPECT_EQ(mergeChatMessages({}, {}, older, pending)[1].message, "older");
    EXPECT_EQ(mergeChatMessages({}, live, {}, pending)[0].message, "live");
    EXPECT_EQ(mergeChatMessages({}, {}, {}, pending)[0].message, "pending");
}

class PendingMessagesTest : public ::testing::Test {
protected:
    std::shared_ptr<PendingMessages> store() { return platform::notifier(container, pendingMessagesProvider); }
    std::vector<Message> room(const std::string& id) { return platform::read(container, chatPendingMessagesProvider(id)); }
    platform::TestEventLoop loop;
    platform::ProviderContainer container;
};

TEST_F(PendingMessagesTest, SendsKeepTheirOrderAndChangeOnlyTheirStatus) {
    int changes = 0;
    auto watching = platform::listen(container, pendingMessagesProvider, [&](const auto*, const auto&) { ++changes; });
    store()->addPendingMessage("r1", msg("a", minute(1), MessageStatus::sending));
    store()->addPendingMessage("r1", msg("b", minute(2), MessageStatus::sending));
    store()->addPendingMessage("r2", msg("c", minute(3), MessageStatus::sending));
    EXPECT_EQ(idsOf(room("r1")), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(platform::read(container, pendingMessagesProvider).front().first, "r1");
    EXPECT_EQ(changes, 3);

    store()->markMessageFailed("r1", "b");
    EXPECT_EQ(room("r1")[1].status, MessageStatus::failed);
    EXPECT_EQ(room("r1")[0].status, MessageStatus::sending);
    store()->markMessageSending("r1", "b");
    EXPECT_EQ(room("r1")[1].status, MessageStatus::sending);
    // A room without sends, and an id the room does not hold, change nothing.
    const int before = changes;
    store()->markMessageFailed("none", "a");
    store()->markMessageFailed("r1", "zzz");
    store()->removePendingMessage("none", "a");
    EXPECT_EQ(changes, before);

    store()->removePendingMessage("r2", "c");
    EXPECT_TRUE(room("r2").empty());
    EXPECT_EQ(platform::read(container, pendingMessagesProvider).size(), 1u);
    watching.close();
}

// A send leaves once a server list holds it; a photo send only when that
// copy has its photo.
TEST_F(PendingMessagesTest, DeliveredSendsLeaveTheStore) {
    Message image = msg("img", minute(2), MessageStatus::sending);
    image.messageType = MessageType::image;
    image.photo = photo("local");
    store()->addPendingMessage("r1", msg("a", minute(1), MessageStatus::sending));
    store()->addPendingMessage("r1", image);
    store()->addPendingMessage("r1", msg("kept", minute(3), MessageStatus::failed));

    Message serverImage = image.copyWith({.status = MessageStatus::sent});
    serverImage.photo.reset();
    store()->removeDelivered("r1", {msg("a", minute(1)), serverImage, msg("other", minute(4))});
    EXPECT_EQ(idsOf(room("r1")), (std::vector<std::string>{"img", "kept"}));
    serverImage.photo = photo("stored");
    store()->removeDelivered("r1", {serverImage});
    EXPECT_EQ(idsOf(room("r1")), (std::vector<std::string>{"kept"}));
    store()->removeDelivered("r1", {msg("kept", minute(3))});
    EXPECT_TRUE(platform::read(container, pendingMessagesProvider).empty());
}

TEST(MessagesListOrder, SortsOnlyWhenIdsOrTimesChangeAndShowsTheCurrentRecords) {
    MessagesListOrder order;
    EXPECT_FALSE(order.update({})) << "an empty input is the empty signature";
    EXPECT_TRUE(order.rows().empty());

    std::vector<Message> input = {msg("b", minute(2)), msg("a", minute(1)), msg("c", minute(3))};
    EXPECT_TRUE(order.update(input));
    EXPECT_EQ(order.newestFirstIds(), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(order.sortCount(), 1u);

    input[0].message = "edited";
    input[0].status = MessageStatus::failed;
    EXPECT_FALSE(order.update(input));
    EXPECT_EQ(order.sortCount(), 1u);
    EXPECT_EQ(order.messageOf(MessagesListOrder::rowKeyOf("b"))->message, "edited");

    // The same messages in another input order: sorted again, same result.
    EXPECT_TRUE(order.update({input[2], input[1], input[0]}));
    EXPECT_EQ(order.newestFirstIds(), (std::vector<std::string>{"c", "b", "a"}));
}

TEST(MessagesListOrder, AKeyLivesWhileItsIdStaysInTheInput) {
    MessagesListOrder order;
    order.update({msg("a", minute(1)), msg("b", minute(2))});
    const auto keyA = order.keyOf("a");
    const auto keyB = order.keyOf("b");
    EXPECT_NE(keyA, 0u);
    order.update({msg("a", minute(1)), msg("b", minute(2)), msg("c", minute(3))});
    EXPECT_EQ(order.keyOf("a"), keyA);
    order.update({msg("a", minute(1)), msg("c", minute(3))});
    EXPECT_EQ(order.keyOf("b"), 0u);
    order.update({msg("a", minute(1)), msg("b", minute(2)), msg("c", minute(3))});
    EXPECT_NE(order.keyOf("b"), keyB) << "a message that came back has a new key";
    EXPECT_EQ(order.keyOf("a"), keyA);
}

// In New York, 03:30 UTC on the 21st is 23:30 on the 20th. Written in UTC
// or in local time, a time falls on its instant's local day and sorts by
// its instant: the UTC 03:30 comes after a local 23:00 of the 20th.
TEST(MessagesListOrder, DayLinesAreTheLocalDaysOfTheInstantsAndInstantsDecideTheOrder) {
    ASSERT_STREQ(std::getenv("TZ"), "America/New_York");
    MessagesListOrder order;
    const Message lateUtc = msg("late-utc", DateTime::utc(2026, 3, 21, 3, 30));
    const Message localEvening = msg("local-evening", DateTime::local(2026, 3, 20, 23, 0));
    const Message nextMorning = msg("next-morning", DateTime::local(2026, 3, 21, 8, 0));
    order.update({nextMorning, lateUtc, localEvening});
    EXPECT_EQ(order.newestFirstIds(), (std::vector<std::string>{"next-morning", "late-utc", "local-evening"}));
    std::vector<std::string> keys;
    for (const auto& r : order.rows()) keys.push_back(r.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"day:2026-03-20", "m:local-evening", "m:late-utc", "day:2026-03-21",
                                              "m:next-morning"}));
}

}  // namespace
}  // namespace quorvane
