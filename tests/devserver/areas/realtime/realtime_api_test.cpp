// The realtime streams of the local backend over its real gRPC listener:
// who gets which frames, snapshots, replays from a cursor and the reset of
// an unknown one, typing only when asked for, heartbeats, fan-out to two
// streams of one member, notifications marked read or deleted, the per-kind
// limit, a client that goes, and a reader that never reads holding only its
// own queue.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/realtime/realtime_api.h"
#include "devserver/areas/realtime/realtime_hub.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "vorn/v1/realtime.grpc.pb.h"
#include "vorn/v1/space_service.grpc.pb.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace quorvane::devserver::testing {
namespace {

namespace v1 = ::vorn::v1;

std::string roomId(const char* name) { return demoId("chat-room", name); }

// One open stream, read on a thread of its own into a queue.
template <class Frame>
class Reading {
public:
    using Open = std::function<std::unique_ptr<grpc::ClientReader<Frame>>(grpc::ClientContext*)>;

    Reading(const std::string& token, const Open& open) {
        if (!token.empty()) context_.AddMetadata("authorization", "Bearer " + token);
        reader_ = open(&context_);
        thread_ = std::thread([this] {
            Frame frame;
            while (reader_->Read(&frame)) {
                std::lock_guard lock(mutex_);
                frames_.push_back(frame);
                changed_.notify_all();
            }
            grpc::Status status = reader_->Finish();
            std::lock_guard lock(mutex_);
            status_ = status;
            done_ = true;
            changed_.notify_all();
        });
    }
    ~Reading() {
        context_.TryCancel();
        thread_.join();
    }

    // The next frame that is not a heartbeat; none within `wait`.
    std::optional<Frame> next(std::chrono::milliseconds wait = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        const auto until = std::chrono::steady_clock::now() + wait;
        for (;;) {
            while (!frames_.empty() && frames_.front().has_heartbeat()) frames_.pop_front();
            if (!frames_.empty()) {
                Frame f = frames_.front();
                frames_.pop_front();
                return f;
            }
            if (done_) return std::nullopt;
            if (changed_.wait_until(lock, until) == std::cv_status::timeout) return std::nullopt;
        }
    }
    // Any frame, heartbeats included.
    bool sawHeartbeat(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, wait, [&] {
            return std::any_of(frames_.begin(), frames_.end(), [](const Frame& f) { return f.has_heartbeat(); });
        });
    }
    // The call's end, once it is over.
    std::optional<grpc::Status> ended(std::chrono::milliseconds wait = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, wait, [&] { return done_; })) return std::nullopt;
        return status_;
    }
    void cancel() { context_.TryCancel(); }

private:
    grpc::ClientContext context_;
    std::unique_ptr<grpc::ClientReader<Frame>> reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Frame> frames_;
    bool done_ = false;
    grpc::Status status_;
    std::thread thread_;
};

using ChatReading = Reading<v1::StreamChatEventsResponse>;
using UnreadReading = Reading<v1::StreamUnreadCountsResponse>;
using NotificationsReading = Reading<v1::StreamNotificationsResponse>;
using FeedReading = Reading<v1::StreamFeedEventsResponse>;

class DevserverRealtimeTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerOptions options = testOptions(clock());
        options.grpcPort = 0;
        options.extraAreas = {areaMaker<RealtimeControlsArea>()};
        options.settings["realtime-heartbeat"] = "200";
        startServer(std::move(options));
        grpc::SslCredentialsOptions ssl;
        ssl.pem_root_certs = server_->grpcRootCertificatePem();
        channel_ = grpc::CreateChannel("127.0.0.1:" + std::to_string(server_->grpcPort()), grpc::SslCredentials(ssl));
        chat_ = v1::ChatStreamService::NewStub(channel_);
        notifications_ = v1::NotificationStreamService::NewStub(channel_);
        feed_ = v1::FeedStreamService::NewStub(channel_);
        spaces_ = v1::SpaceService::NewStub(channel_);
        dana_ = api().signIn().access;
        marcus_ = api().signIn(memberEmail("marcus-chen")).access;
        sam_ = api().signIn(memberEmail("sam-okafor")).access;
    }

    std::unique_ptr<ChatReading> chatEvents(const std::string& token, std::optional<std::string> cursor = std::nullopt,
                                            bool typing = false) {
        v1::StreamChatEventsRequest request;
        if (cursor) request.set_cursor(*cursor);
        request.set_include_typing(typing);
        return std::make_unique<ChatReading>(token, [this, request](grpc::ClientContext* c) {
            return chat_->StreamChatEvents(c, request);
        });
    }
    std::unique_ptr<UnreadReading> unreadCounts(const std::string& token) {
        return std::make_unique<UnreadReading>(token, [this](grpc::ClientContext* c) {
            return chat_->StreamUnreadCounts(c, v1::StreamUnreadCountsRequest());
        });
    }
    std::unique_ptr<NotificationsReading> notificationEvents(const std::string& token) {
        return std::make_unique<NotificationsReading>(token, [this](grpc::ClientContext* c) {
            return notifications_->StreamNotifications(c, v1::StreamNotificationsRequest());
        });
    }
    std::unique_ptr<FeedReading> feedEvents(const std::string& token, std::optional<std::string> cursor = std::nullopt) {
        v1::StreamFeedEventsRequest request;
        if (cursor) request.set_cursor(*cursor);
        return std::make_unique<FeedReading>(token, [this, request](grpc::ClientContext* c) {
            return feed_->StreamFeedEvents(c, request);
        });
    }

    std::string send(const std::string& token, const std::string& member, const char* room, const std::string& text) {
        const std::string id = "msg-" + std::to_string(++sent_);
        Answer a = api().post("/chat/messages",
                              {{"id", id}, {"chatId", roomId(room)}, {"creatorId", demoMemberId(member)}, {"message", text}},
                              token);
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return id;
    }

    std::shared_ptr<grpc::Channel> channel_;
    std::unique_ptr<v1::ChatStreamService::Stub> chat_;
    std::unique_ptr<v1::NotificationStreamService::Stub> notifications_;
    std::unique_ptr<v1::FeedStreamService::Stub> feed_;
    std::unique_ptr<v1::SpaceService::Stub> spaces_;
    std::string dana_, marcus_, sam_;
    int sent_ = 0;
};

TEST_F(DevserverRealtimeTest, EveryStreamRefusesACallWithoutAValidToken) {
    for (const std::string& token : {std::string(), std::string("not-a-token")}) {
        auto chat = chatEvents(token);
        auto unread = unreadCounts(token);
        auto notes = notificationEvents(token);
        auto feed = feedEvents(token);
        for (auto status : {chat->ended(), unread->ended(), notes->ended(), feed->ended()}) {
            ASSERT_TRUE(status);
            EXPECT_EQ(status->error_code(), grpc::StatusCode::UNAUTHENTICATED) << token;
        }
        EXPECT_FALSE(chat->next(std::chrono::milliseconds(0))) << "a refused call sends no frame";
    }
}

TEST_F(DevserverRealtimeTest, AMessageGoesToEveryStreamOfTheRoomsMembersAndToNoOneElse) {
    auto dana = chatEvents(dana_);
    auto danaAgain = chatEvents(dana_);
    auto marcus = chatEvents(marcus_);
    auto sam = chatEvents(sam_);
    for (auto* s : {dana.get(), danaAgain.get(), marcus.get(), sam.get()}) {
        auto first = s->next();
        ASSERT_TRUE(first && first->has_snapshot());
        EXPECT_FALSE(first->cursor().empty());
    }
    const std::string id = send(marcus_, "marcus-chen", "dana-marcus", "Did you see the scan?");
    for (auto* s : {dana.get(), danaAgain.get(), marcus.get()}) {
        auto f = s->next();
        ASSERT_TRUE(f && f->has_message_created());
        EXPECT_EQ(f->message_created().message_id(), id);
        EXPECT_EQ(f->message_created().chat_id(), roomId("dana-marcus"));
        EXPECT_EQ(f->message_created().creator_id(), demoMemberId("marcus-chen"));
        EXPECT_FALSE(f->cursor().empty());
    }
    // Sam is not in that room: the next thing Sam hears is of Sam's own room.
    const std::string own = send(dana_, "dana-reyes", "dana-sam", "Lunch?");
    auto f = sam->next();
    ASSERT_TRUE(f && f->has_message_created());
    EXPECT_EQ(f->message_created().message_id(), own);
}

TEST_F(DevserverRealtimeTest, TheChatSnapshotListsTheMembersRoomsOnly) {
    auto sam = chatEvents(sam_);
    auto first = sam->next();
    ASSERT_TRUE(first && first->has_snapshot());
    std::set<std::string> rooms;
    for (const auto& r : first->snapshot().rooms()) rooms.insert(r.chat_id());
    EXPECT_TRUE(rooms.count(roomId("dana-sam")));
    EXPECT_FALSE(rooms.count(roomId("dana-marcus")));
}

TEST_F(DevserverRealtimeTest, UnreadCountsBeginWhole_RiseWithAMessageAndFallWhenRead) {
    auto dana = unreadCounts(dana_);
    auto first = dana->next();
    ASSERT_TRUE(first && first->has_snapshot());
    const int total = first->snapshot().total();
    EXPECT_GT(total, 0) << "the seed leaves Dana unread messages";
    int before = 0;
    for (const auto& r : first->snapshot().rooms()) {
        if (r.chat_id() == roomId("dana-marcus")) before = r.unread_count();
    }
    send(marcus_, "marcus-chen", "dana-marcus", "One more thing");
    auto rise = dana->next();
    ASSERT_TRUE(rise && rise->has_update());
    ASSERT_EQ(rise->update().rooms_size(), 1);
    EXPECT_EQ(rise->update().rooms(0).chat_id(), roomId("dana-marcus"));
    EXPECT_EQ(rise->update().rooms(0).unread_count(), before + 1);
    EXPECT_EQ(rise->update().total(), total + 1);

    EXPECT_EQ(api().send("PUT", "/chat/messages/mark_read/" + demoId() + "/" + roomId("dana-marcus"), "", dana_).status, 200);
    auto fall = dana->next();
    ASSERT_TRUE(fall && fall->has_update());
    EXPECT_EQ(fall->update().rooms(0).unread_count(), 0);
    EXPECT_EQ(fall->update().total(), total - before);
}

TEST_F(DevserverRealtimeTest, AMemberRemovedFromARoomHearsOfItOnceAndThenNothingMore) {
    ASSERT_EQ(api().post("/chat/chat_rooms", {{"id", "rt-group"}, {"roomName", "Plans"}, {"roomType", "group"}}, dana_).status, 200);
    auto marcus = chatEvents(marcus_);
    ASSERT_TRUE(marcus->next());  // the snapshot
    ASSERT_EQ(api().post("/chat/chat_rooms/rt-group/members", {{"userId", demoMemberId("marcus-chen")}}, dana_).status, 201);
    auto joined = marcus->next();
    ASSERT_TRUE(joined && joined->has_room_joined());
    EXPECT_EQ(joined->room_joined().room().id(), "rt-group");
    EXPECT_EQ(joined->room_joined().room().room_name(), "Plans");
    auto updated = marcus->next();
    ASSERT_TRUE(updated && updated->has_room_updated());

    ASSERT_EQ(api().del("/chat/chat_rooms/rt-group/members", dana_, {{"userId", demoMemberId("marcus-chen")}}).status, 200);
    auto left = marcus->next();
    ASSERT_TRUE(left && left->has_room_left());
    EXPECT_EQ(left->room_left().chat_id(), "rt-group");
    Answer a = api().post("/chat/messages", {{"id", "rt-after"}, {"chatId", "rt-group"}, {"creatorId", demoId()}, {"message", "x"}},
                          dana_);
    ASSERT_EQ(a.status, 200);
    const std::string mine = send(dana_, "dana-reyes", "dana-marcus", "Still here");
    auto next = marcus->next();
    ASSERT_TRUE(next && next->has_message_created());
    EXPECT_EQ(next->message_created().message_id(), mine) << "nothing of the room after leaving it";
}

TEST_F(DevserverRealtimeTest, ACursorReplaysWhatCameAfterIt_AnUnknownOrExpiredOneIsRejected) {
    std::string cursor;
    {
        auto dana = chatEvents(dana_);
        auto first = dana->next();
        ASSERT_TRUE(first && first->has_snapshot());
        cursor = first->cursor();
    }
    const std::string one = send(marcus_, "marcus-chen", "dana-marcus", "one");
    const std::string two = send(marcus_, "marcus-chen", "dana-marcus", "two");
    auto resumed = chatEvents(dana_, cursor);
    auto ack = resumed->next();
    ASSERT_TRUE(ack && ack->has_resumed());
    EXPECT_EQ(ack->resumed().cursor(), cursor);
    EXPECT_EQ(ack->resumed().replay_count(), 2);
    auto a = resumed->next();
    auto b = resumed->next();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->message_created().message_id(), one);
    EXPECT_EQ(b->message_created().message_id(), two);
    const std::string last = b->cursor();

    // From the newest cursor: nothing to replay, and live frames follow.
    auto current = chatEvents(dana_, last);
    auto none = current->next();
    ASSERT_TRUE(none && none->has_resumed());
    EXPECT_EQ(none->resumed().replay_count(), 0);

    const std::string epoch = last.substr(0, last.find('.'));
    for (const std::string& bad : {std::string("bogus"), last + "9", std::string("0000000000000000.1"),
                                   epoch + ".99999999999999999999", epoch + ".", epoch + ".-1"}) {
        auto rejected = chatEvents(dana_, bad);
        auto f = rejected->next();
        ASSERT_TRUE(f) << bad;
        EXPECT_EQ(f->error(), "invalid_argument") << bad;
        auto status = rejected->ended();
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->ok()) << "the stream ends after the error frame";
    }

    // Past the log's length the old cursor has expired.
    for (std::size_t i = 0; i < kRealtimeLogLength; ++i)
        ASSERT_EQ(api().post("/test/realtime/typing", {{"chatId", roomId("dana-marcus")}, {"userId", demoMemberId("marcus-chen")}})
                      .status,
                  200);
    auto expired = chatEvents(dana_, cursor);
    auto f = expired->next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->error(), "invalid_argument");
}

TEST_F(DevserverRealtimeTest, TypingGoesOnlyToStreamsThatAskForIt_AndNeverToTheTypist) {
    auto asking = chatEvents(dana_, std::nullopt, true);
    auto notAsking = chatEvents(dana_);
    auto typist = chatEvents(marcus_, std::nullopt, true);
    for (auto* s : {asking.get(), notAsking.get(), typist.get()}) ASSERT_TRUE(s->next());
    ASSERT_EQ(api().post("/test/realtime/typing", {{"chatId", roomId("dana-marcus")}, {"userId", demoMemberId("marcus-chen")}})
                  .status,
              200);
    auto t = asking->next();
    ASSERT_TRUE(t && t->has_typing());
    EXPECT_EQ(t->typing().user_id(), demoMemberId("marcus-chen"));
    EXPECT_TRUE(t->typing().typing());
    const std::string id = send(marcus_, "marcus-chen", "dana-marcus", "typed");
    for (auto* s : {notAsking.get(), typist.get()}) {
        auto f = s->next();
        ASSERT_TRUE(f && f->has_message_created());
        EXPECT_EQ(f->message_created().message_id(), id);
    }
    // A member outside the room cannot type in it.
    EXPECT_EQ(api().post("/test/realtime/typing", {{"chatId", roomId("dana-marcus")}, {"userId", demoMemberId("sam-okafor")}})
                  .status,
              403);
}

TEST_F(DevserverRealtimeTest, AHiddenSpacesPostsReachItsMembersAlone) {
    auto dana = feedEvents(dana_);
    auto sam = feedEvents(sam_);
    auto danaSnapshot = dana->next();
    auto samSnapshot = sam->next();
    ASSERT_TRUE(danaSnapshot && danaSnapshot->has_snapshot());
    ASSERT_TRUE(samSnapshot && samSnapshot->has_snapshot());
    auto listed = [](const v1::StreamFeedEventsResponse& f, const std::string& id) {
        return std::any_of(f.snapshot().spaces().begin(), f.snapshot().spaces().end(),
                           [&](const auto& s) { return s.space_id() == id; });
    };
    const std::string hidden = demoSpaceId("implant-study-club");
    EXPECT_TRUE(listed(*danaSnapshot, hidden));
    EXPECT_FALSE(listed(*samSnapshot, hidden));

    ASSERT_EQ(api().post("/cases", {{"id", "rt-hidden-case"}, {"title", "Sinus lift"}, {"spaceId", hidden}}, marcus_).status, 201);
    auto created = dana->next();
    ASSERT_TRUE(created && created->has_postable_created());
    EXPECT_EQ(created->postable_created().postable_id(), "rt-hidden-case");
    EXPECT_EQ(created->postable_created().space_id(), hidden);
    EXPECT_EQ(created->postable_created().owner_id(), demoMemberId("marcus-chen"));

    const std::string forum = demoSpaceId("endo-forum");
    ASSERT_EQ(api().post("/cases", {{"id", "rt-forum-case"}, {"title", "Calcified canal"}, {"spaceId", forum}}, marcus_).status, 201);
    auto seen = sam->next();
    ASSERT_TRUE(seen && seen->has_postable_created());
    EXPECT_EQ(seen->postable_created().postable_id(), "rt-forum-case") << "nothing of the hidden space came first";

    ASSERT_EQ(api().del("/cases/rt-forum-case", marcus_).status, 200);
    auto removed = sam->next();
    ASSERT_TRUE(removed && removed->has_postable_removed());
    EXPECT_EQ(removed->postable_removed().space_id(), forum);
}

TEST_F(DevserverRealtimeTest, AFeedCursorResumesAndJoiningASpaceSendsANewSnapshot) {
    std::string cursor;
    {
        auto sam = feedEvents(sam_);
        auto first = sam->next();
        ASSERT_TRUE(first);
        cursor = first->cursor();
    }
    ASSERT_EQ(api().post("/cases", {{"id", "rt-missed"}, {"title", "Apex"}, {"spaceId", demoSpaceId("endo-forum")}}, marcus_).status,
              201);
    auto sam = feedEvents(sam_, cursor);
    auto ack = sam->next();
    ASSERT_TRUE(ack && ack->has_resumed());
    auto missed = sam->next();
    ASSERT_TRUE(missed && missed->has_postable_created());
    EXPECT_EQ(missed->postable_created().postable_id(), "rt-missed");

    ASSERT_EQ(api().post("/spaces/" + demoSpaceId("restorative-circle") + "/join", Json::object(), sam_).status, 201);
    auto snapshot = sam->next();
    ASSERT_TRUE(snapshot && snapshot->has_snapshot());
    EXPECT_TRUE(std::any_of(snapshot->snapshot().spaces().begin(), snapshot->snapshot().spaces().end(),
                            [](const auto& s) { return s.space_id() == demoSpaceId("restorative-circle"); }));
}

TEST_F(DevserverRealtimeTest, NotificationsReachTheirReceiverOnly) {
    auto dana = notificationEvents(dana_);
    auto sam = notificationEvents(sam_);
    auto first = dana->next();
    ASSERT_TRUE(first && first->has_snapshot());
    const int unread = first->snapshot().unread_count();
    ASSERT_TRUE(sam->next());
    Json note{{"senderId", demoMemberId("marcus-chen")},
              {"receiverId", demoId()},
              {"type", "directMessage"},
              {"referenceId", roomId("dana-marcus")}};
    ASSERT_EQ(api().post("/notifications", note, marcus_).status, 200);
    auto created = dana->next();
    ASSERT_TRUE(created && created->has_created()) << (created ? created->DebugString() : "none");
    EXPECT_EQ(created->created().notification().sender_id(), demoMemberId("marcus-chen"));
    EXPECT_EQ(created->created().unread_count(), unread + 1);

    ASSERT_EQ(api().del("/notifications", marcus_, note).status, 200);
    auto deleted = dana->next();
    ASSERT_TRUE(deleted && deleted->has_deleted());
    // The delete takes every notification between them of that kind and
    // reference, seeded ones too: the frame carries what is left.
    const Answer left = api().get("/notifications/actions/unread_count?userId=" + demoId(), dana_);
    ASSERT_EQ(left.status, 200);
    EXPECT_EQ(deleted->deleted().unread_count(), left.body.value("count", -1));
    EXPECT_LT(deleted->deleted().unread_count(), unread + 1);

    note["receiverId"] = demoMemberId("sam-okafor");
    note["referenceId"] = roomId("dana-sam");
    note["senderId"] = demoId();
    ASSERT_EQ(api().post("/notifications", note, dana_).status, 200);
    auto own = sam->next();
    ASSERT_TRUE(own && own->has_created());
    EXPECT_EQ(own->created().notification().receiver_id(), demoMemberId("sam-okafor")) << "nothing of Dana's came first";
}

// The notification ids a frame of the stream names.
std::vector<std::string> idsInNotificationFrame(const v1::StreamNotificationsResponse& f) {
    if (f.has_read()) return {f.read().notification_ids().begin(), f.read().notification_ids().end()};
    if (f.has_deleted()) return {f.deleted().notification_id()};
    if (f.has_created()) return {f.created().notification().id()};
    return {};
}

int unreadInNotificationFrame(const v1::StreamNotificationsResponse& f) {
    if (f.has_read()) return f.read().unread_count();
    if (f.has_deleted()) return f.deleted().unread_count();
    if (f.has_snapshot()) return f.snapshot().unread_count();
    return f.created().unread_count();
}

TEST_F(DevserverRealtimeTest, MarkingReadAndDeletingReachTheReceiversStreamsOnly_OverRestAndGrpc) {
    enum class Sent { read, readAll, deleted, snapshot };
    // What a member does to notification `id`, with `token`, as `member`
    // (Dana, or Sam trying it on hers).
    using Act = std::function<void(const std::string& token, const std::string& member, const std::string& id)>;
    auto grpcCall = [](const std::string& token) {
        auto c = std::make_unique<grpc::ClientContext>();
        c->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        c->AddMetadata("authorization", "Bearer " + token);
        return c;
    };
    const std::string crown = demoCaseId("crown-upper-molar");  // Dana's case
    struct Case {
        const char* name;
        Act act;
        Sent sent;
        bool markedReadFirst = false;
    };
    const Case cases[] = {
        {"PATCH read", [&](auto& t, auto&, auto& id) { api().patch("/notifications/" + id, {{"isRead", true}}, t); },
         Sent::read},
        {"PATCH unread", [&](auto& t, auto&, auto& id) { api().patch("/notifications/" + id, {{"isRead", false}}, t); },
         Sent::snapshot, true},
        {"PUT all read",
         [&](auto& t, auto& m, auto&) {
             api().send("PUT", "/notifications/actions/read", Json{{"userId", m}, {"all", true}}.dump(), t);
         },
         Sent::readAll},
        {"DELETE one", [&](auto& t, auto&, auto& id) { api().del("/notifications/" + id, t); }, Sent::deleted},
        {"DELETE all of a member",
         [&](auto& t, auto&, auto&) { api().del("/notifications/by_user/" + demoId(), t); }, Sent::deleted},
        {"MarkNotificationRead",
         [&](auto& t, auto&, auto& id) {
             v1::MarkNotificationReadRequest r;
             r.set_notification_id(id);
             v1::MarkNotificationReadResponse out;
             auto c = grpcCall(t);
             ASSERT_TRUE(spaces_->MarkNotificationRead(c.get(), r, &out).ok());
         },
         Sent::read},
        {"MarkNotificationsRead ids",
         [&](auto& t, auto&, auto& id) {
             v1::MarkNotificationsReadRequest r;
             r.add_ids(id);
             v1::MarkNotificationsReadResponse out;
             auto c = grpcCall(t);
             ASSERT_TRUE(spaces_->MarkNotificationsRead(c.get(), r, &out).ok());
         },
         Sent::read},
        {"MarkNotificationsRead all",
         [&](auto& t, auto&, auto&) {
             v1::MarkNotificationsReadRequest r;
             r.set_all(true);
             v1::MarkNotificationsReadResponse out;
             auto c = grpcCall(t);
             ASSERT_TRUE(spaces_->MarkNotificationsRead(c.get(), r, &out).ok());
         },
         Sent::readAll},
        {"DeleteNotification",
         [&](auto& t, auto&, auto& id) {
             v1::DeleteNotificationRequest r;
             r.set_notification_id(id);
             v1::DeleteNotificationResponse out;
             auto c = grpcCall(t);
             ASSERT_TRUE(spaces_->DeleteNotification(c.get(), r, &out).ok());
         },
         Sent::deleted},
        {"DeleteNotificationsByReference",
         [&](auto& t, auto&, auto&) {
             v1::DeleteNotificationsByReferenceRequest r;
             r.set_reference_id(crown);
             v1::DeleteNotificationsByReferenceResponse out;
             auto c = grpcCall(t);
             ASSERT_TRUE(spaces_->DeleteNotificationsByReference(c.get(), r, &out).ok());
         },
         Sent::deleted},
        {"DeleteNotificationsBetween",
         [&](auto& t, auto&, auto&) {
             v1::DeleteNotificationsBetweenRequest r;
             r.set_sender_id(demoMemberId("marcus-chen"));
             r.set_receiver_id(demoId());
             r.set_type("caseComment");
             r.set_reference_id(crown);
             v1::DeleteNotificationsBetweenResponse out;
             auto c = grpcCall(t);
             ASSERT_TRUE(spaces_->DeleteNotificationsBetween(c.get(), r, &out).ok());
         },
         Sent::deleted},
    };
    auto dana = notificationEvents(dana_);
    auto sam = notificationEvents(sam_);
    ASSERT_TRUE(dana->next());
    ASSERT_TRUE(sam->next());
    const std::string samId = demoMemberId("sam-okafor");
    std::set<std::string> danas;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh one from Marcus about Dana's case.
        const Answer made = api().post("/notifications",
                                       {{"senderId", demoMemberId("marcus-chen")},
                                        {"receiverId", demoId()},
                                        {"type", "caseComment"},
                                        {"referenceId", crown}},
                                       marcus_);
        ASSERT_EQ(made.status, 200);
        const std::string id = made.body.get<std::string>();
        danas.insert(id);
        auto created = dana->next();
        ASSERT_TRUE(created && created->has_created());
        if (c.markedReadFirst) {
            api().patch("/notifications/" + id, {{"isRead", true}}, dana_);
            auto read = dana->next();
            ASSERT_TRUE(read && read->has_read());
        }

        // Sam doing the same to Dana's notification changes nothing of hers.
        c.act(sam_, samId, id);
        EXPECT_FALSE(dana->next(std::chrono::milliseconds(200))) << "Dana hears nothing of Sam's try";

        c.act(dana_, demoId(), id);
        std::optional<v1::StreamNotificationsResponse> last;
        bool named = false;
        while (auto f = dana->next(named ? std::chrono::milliseconds(200) : std::chrono::seconds(10))) {
            switch (c.sent) {
                case Sent::read: EXPECT_TRUE(f->has_read() && !f->read().all()) << f->DebugString(); break;
                case Sent::readAll: EXPECT_TRUE(f->has_read() && f->read().all()) << f->DebugString(); break;
                case Sent::deleted: EXPECT_TRUE(f->has_deleted()) << f->DebugString(); break;
                case Sent::snapshot: EXPECT_TRUE(f->has_snapshot()) << f->DebugString(); break;
            }
            const auto ids = idsInNotificationFrame(*f);
            named = named || c.sent == Sent::snapshot || std::find(ids.begin(), ids.end(), id) != ids.end();
            last = f;
        }
        ASSERT_TRUE(named) << "a frame names the notification";
        const Answer left = api().get("/notifications/actions/unread_count?userId=" + demoId(), dana_);
        EXPECT_EQ(unreadInNotificationFrame(*last), left.body.value("count", -1));
    }
    // Sam heard of his own notifications alone (his marking all read).
    while (auto f = sam->next(std::chrono::milliseconds(100))) {
        for (const auto& id : idsInNotificationFrame(*f)) EXPECT_FALSE(danas.count(id)) << "Sam heard of Dana's " << id;
    }
}

TEST_F(DevserverRealtimeTest, AnIdleStreamGetsHeartbeats) {
    auto dana = unreadCounts(dana_);
    ASSERT_TRUE(dana->next());
    EXPECT_TRUE(dana->sawHeartbeat(std::chrono::seconds(5)));
}

TEST_F(DevserverRealtimeTest, AFourthStreamOfAKindEndsTheOldest_AndOneTheClientCancelledNoLongerCounts) {
    auto first = chatEvents(dana_);
    auto second = chatEvents(dana_);
    auto third = chatEvents(dana_);
    for (auto* s : {first.get(), second.get(), third.get()}) ASSERT_TRUE(s->next());
    // Another kind and another member do not count.
    auto unread = unreadCounts(dana_);
    auto marcus = chatEvents(marcus_);
    ASSERT_TRUE(unread->next());
    ASSERT_TRUE(marcus->next());

    auto fourth = chatEvents(dana_);
    ASSERT_TRUE(fourth->next());
    auto closed = first->next();
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->error(), "too_many_streams");
    ASSERT_TRUE(first->ended());

    // The client goes: the server drops its stream, so a new one fits.
    second->cancel();
    ASSERT_TRUE(second->ended());
    // The server looks for a client that went every 50 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto fifth = chatEvents(dana_);
    ASSERT_TRUE(fifth->next());
    const std::string id = send(marcus_, "marcus-chen", "dana-marcus", "all three");
    for (auto* s : {third.get(), fourth.get(), fifth.get()}) {
        auto f = s->next();
        ASSERT_TRUE(f && f->has_message_created()) << "no stream of the three was closed for the fifth";
        EXPECT_EQ(f->message_created().message_id(), id);
    }
}

TEST_F(DevserverRealtimeTest, TheFlagsSayTheStreamsAreOn) {
    EXPECT_EQ(api().get("/app/flags", dana_).body["flags"]["realtime_streams"], "on");
    DevServerOptions off = testOptions(clock());
    off.settings["realtime"] = "off";
    startServer(std::move(off));
    EXPECT_EQ(api().get("/app/flags", api().signIn().access).body["flags"]["realtime_streams"], "off");
    DevServerOptions wrong = testOptions(clock());
    wrong.settings["realtime"] = "maybe";
    EXPECT_THROW(DevServer{std::move(wrong)}, std::invalid_argument);
}

// The hub alone: a reader that never reads is ended once its queue is full,
// the writer never waits for it, and a reader beside it gets everything.
TEST(RealtimeHubTest, AReaderThatNeverReadsIsEndedAndHoldsNoOneBack) {
    RealtimeHub hub;
    auto stuck = std::make_shared<ServerStream<ChatFrame>>(kRealtimeQueue);
    auto reading = std::make_shared<ServerStream<ChatFrame>>(kRealtimeQueue);
    auto snapshot = [] {
        ChatFrame f;
        f.mutable_snapshot();
        return f;
    };
    hub.open("dana", stuck, std::nullopt, snapshot, nullptr);
    hub.open("dana", reading, std::nullopt, snapshot, nullptr);
    std::atomic<int> got{0};
    std::thread reader([&] {
        ChatFrame f;
        while (reading->take(f, std::chrono::milliseconds(50)) != ServerStream<ChatFrame>::Next::end) {
            if (f.has_message_created()) ++got;
            f.Clear();
        }
    });
    const int count = static_cast<int>(kRealtimeQueue) * 3;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        ChatFrame f;
        f.mutable_message_created()->set_message_id(std::to_string(i));
        hub.publish({"dana"}, f);
        // The reading one keeps up; give it room to.
        if (i % 200 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "the writer never waited";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got < count && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(got, count);
    EXPECT_EQ(hub.openStreams("dana"), 1u) << "the stuck stream is finished";
    ChatFrame f;
    std::size_t held = 0;
    while (stuck->take(f, std::chrono::milliseconds(0)) == ServerStream<ChatFrame>::Next::message) ++held;
    EXPECT_LE(held, kRealtimeQueue) << "it held no more than its own queue";
    reading->cancel();
    reader.join();
}

}  // namespace
}  // namespace quorvane::devserver::testing
