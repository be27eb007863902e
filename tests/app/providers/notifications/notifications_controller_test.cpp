// The notifications controller on the virtual clock over an in-memory
// repository: paging, the poll, the refresh that covers the loaded list,
// optimistic marks and clears with their refusals, dropped late pages, and
// the providers beside it (unread count, subtitles, push observers).
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "app/models/comment/comment.h"
#include "app/providers/notifications/notification_providers.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/chat/chat_repository_provider.h"
#include "app/repositories/comments/comment_repository.h"
#include "app/repositories/notifications/notification_repository_provider.h"
#include "app/services/polling/simplified_polling_service.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/providers/notifications/memory_notifications.h"
#include "tests/app/views/chat/chat_fakes.h"

namespace quorvane {
namespace {

using platform::Future;
using namespace std::chrono_literals;
using namespace notifications_test;

const platform::StateProvider<std::optional<std::string>> signedInMemberProvider(
    "signedInMemberProvider", [](platform::Ref) { return std::optional<std::string>("dana"); });

class NotificationsControllerTest : public ::testing::Test {
protected:
    void TearDown() override {
        container.reset();
        polling->dispose();
        loop.runUntilIdle();
    }

    virtual void addOverrides(std::vector<platform::ProviderOverride>&) {}

    platform::ProviderContainer& start() {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(notificationRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<NotificationRepository>(repo)));
        o.overrides.push_back(simplifiedPollingServiceProvider.overrideWithValue(polling));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWith([](platform::Ref ref) -> Future<std::string> {
            const auto member = ref.watch(signedInMemberProvider);
            if (member) return Future<std::string>::ready(*member);
            return Future<std::string>::failed(std::make_exception_ptr(std::runtime_error("User not authenticated")));
        }));
        addOverrides(o.overrides);
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        listening = platform::listen(*container, notificationsControllerProvider,
                                     [this](const auto*, const platform::AsyncValue<NotificationsState>& next) {
                                         // What a reader shows: settled values, not a reload's.
                                         if (next.isLoading()) return;
                                         if (const NotificationsState* s = next.valueOrNull()) seen.push_back(*s);
                                     });
        (void)platform::read(*container, notificationsControllerProvider);
        loop.runUntilIdle();
        return *container;
    }
    std::shared_ptr<NotificationsController> controller() {
        return platform::notifier(*container, notificationsControllerProvider);
    }
    NotificationsState state() {
        auto v = platform::read(*container, notificationsControllerProvider);
        EXPECT_TRUE(v.hasValue());
        return v.hasValue() ? *v.valueOrNull() : NotificationsState{};
    }
    std::vector<std::string> ids() {
        std::vector<std::string> out;
        for (const auto& n : state().notifications) out.push_back(n.id);
        return out;
    }
    template <class T>
    T settled(Future<T> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        return f.get();
    }
    void settled(Future<void> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        f.get();
    }
    std::string failureOf(Future<void> f) {
        loop.runUntilIdle();
        if (!f.isReady()) return "pending";
        try {
            f.get();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    // Watches the unread count so an invalidation shows as a new read.
    void watchCount() {
        countWatch = platform::listen(*container, unreadNotificationsCountProvider, [](const auto*, const auto&) {});
        loop.runUntilIdle();
    }
    void loadAll(int pages) {
        for (int i = 0; i < pages; ++i) settled(controller()->loadMoreNotifications());
    }

    platform::TestEventLoop loop;
    std::shared_ptr<MemoryNotifications> repo = std::make_shared<MemoryNotifications>();
    UserActivityTracker tracker{loop};
    std::shared_ptr<SimplifiedPollingService> polling =
        std::make_shared<SimplifiedPollingService>(tracker, std::make_shared<SteadyNetwork>());
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription listening;
    platform::ProviderSubscription countWatch;
    std::vector<NotificationsState> seen;
};

struct PagingCase {
    const char* name;
    int onServer;
    int loadMores;
    std::size_t shown;
    bool hasMore;
    int pageReads;
};

class NotificationsPagingTest : public NotificationsControllerTest,
                                public ::testing::WithParamInterface<PagingCase> {};

TEST_P(NotificationsPagingTest, PagesOfFiftyNewestFirst) {
    const PagingCase& c = GetParam();
    repo->fill("dana", c.onServer);
    start();
    loadAll(c.loadMores);
    const NotificationsState s = state();
    EXPECT_EQ(s.status, StateStatus::success);
    EXPECT_EQ(s.notifications.size(), c.shown);
    EXPECT_EQ(s.hasMore, c.hasMore);
    EXPECT_FALSE(s.isLoadingMore);
    EXPECT_EQ(repo->pageReads, c.pageReads);
    if (!s.notifications.empty()) EXPECT_EQ(s.notifications.front().id, "n0");
    for (std::size_t i = 1; i < s.notifications.size(); ++i)
        EXPECT_FALSE(s.notifications[i - 1].createdAt < s.notifications[i].createdAt);
}

INSTANTIATE_TEST_SUITE_P(Table, NotificationsPagingTest,
                         ::testing::Values(PagingCase{"empty", 0, 0, 0, false, 1},
                                           PagingCase{"one_page", 30, 0, 30, false, 1},
                                           PagingCase{"first_of_three", 150, 0, 50, true, 1},
                                           PagingCase{"two_of_three", 150, 1, 100, true, 2},
                                           PagingCase{"all_then_nothing_more", 120, 3, 120, false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NotificationsControllerTest, WithoutAMemberTheStateIsIdleAndNothingPolls) {
    repo->fill("dana", 3);
    start();
    platform::notifier(*container, signedInMemberProvider)->setState(std::nullopt);
    loop.runUntilIdle();
    EXPECT_EQ(state(), NotificationsState::idleState());
    EXPECT_EQ(polling->status(SimplifiedPollingContext::notifications), SimplifiedPollingStatus::unregistered);
}

struct IntervalCase {
    const char* name;
    AppLifecycleState window;
    UserActivityLevel activity;
    int seconds;
};
class NotificationsPollIntervalTest : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(NotificationsPollIntervalTest, TheContextFollowsTheMember) {
    const IntervalCase& c = GetParam();
    const SimplifiedPollingConfig config = SimplifiedPollingConfig::defaults().at(SimplifiedPollingContext::notifications);
    EXPECT_EQ(config.getInterval(c.window, NetworkQuality::excellent, c.activity), c.seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotificationsPollIntervalTest,
    ::testing::Values(IntervalCase{"viewing", AppLifecycleState::active, UserActivityLevel::viewing, 30},
                      IntervalCase{"active", AppLifecycleState::active, UserActivityLevel::active, 15},
                      IntervalCase{"background", AppLifecycleState::background, UserActivityLevel::viewing, 120},
                      IntervalCase{"idle", AppLifecycleState::active, UserActivityLevel::idle, 60}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NotificationsControllerTest, TheBuildRegistersThePollThatRunsEveryThirtySeconds) {
    repo->fill("dana", 10);
    start();
    EXPECT_EQ(polling->status(SimplifiedPollingContext::notifications), SimplifiedPollingStatus::running);
    EXPECT_EQ(polling->currentInterval(SimplifiedPollingContext::notifications), 30);
    const int before = repo->pageReads;
    loop.advance(29s);
    loop.runUntilIdle();
    EXPECT_EQ(repo->pageReads, before);
    loop.advance(2s);
    loop.runUntilIdle();
    EXPECT_EQ(repo->pageReads, before + 1);
}

TEST_F(NotificationsControllerTest, APollAfterFiveNewOnes) {
    repo->fill("dana", 150, "old", 10);
    start();
    loadAll(2);
    ASSERT_EQ(state().notifications.size(), 150u);
    watchCount();
    const int counts = repo->countReads;
    auto& list = repo->byMember["dana"];
    for (int i = 0; i < 5; ++i) list.insert(list.begin(), notice("new" + std::to_string(i), "dana", i));
    const int pages = repo->pageReads;
    settled(controller()->pollForNotificationUpdates());
    EXPECT_EQ(repo->pageReads - pages, 3);
    const NotificationsState s = state();
    EXPECT_EQ(s.notifications.size(), 150u);
    EXPECT_EQ(s.notifications.front().id, "new0");
    EXPECT_TRUE(s.hasMore);
    EXPECT_GT(repo->countReads, counts);
}

TEST_F(NotificationsControllerTest, APollThatFindsNothingNewLeavesTheCountAlone) {
    repo->fill("dana", 20);
    start();
    watchCount();
    const int counts = repo->countReads;
    settled(controller()->pollForNotificationUpdates());
    EXPECT_EQ(repo->countReads, counts);
    // A read flag that changed on the server is news.
    repo->byMember["dana"][3].isRead = true;
    settled(controller()->pollForNotificationUpdates());
    EXPECT_EQ(repo->countReads, counts + 1);
}

struct DuplicateCase {
    const char* name;
    bool refresh;
};
class NotificationsDuplicateTest : public NotificationsControllerTest,
                                   public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(NotificationsDuplicateTest, AnIdOnTwoPagesIsListedOnce) {
    repo->fill("dana", 120);
    start();
    repo->repeatFromPrevious = 2;
    loadAll(1);
    if (GetParam().refresh) settled(controller()->fetchNotifications(false));
    std::vector<std::string> shown = ids();
    std::set<std::string> unique(shown.begin(), shown.end());
    EXPECT_EQ(unique.size(), shown.size());
    // Two pages of 50 with two ids on both.
    EXPECT_EQ(shown.size(), 98u);
}

INSTANTIATE_TEST_SUITE_P(Table, NotificationsDuplicateTest,
                         ::testing::Values(DuplicateCase{"load_more", false}, DuplicateCase{"refresh", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NotificationsControllerTest, MarkingOneReadShowsAtOnceAndAskesTheServer) {
    repo->fill("dana", 5);
    start();
    watchCount();
    const int counts = repo->countReads;
    settled(controller()->markNotificationAsRead("n2"));
    EXPECT_TRUE(state().notifications[2].isRead);
    EXPECT_EQ(repo->markedRead, std::vector<std::string>{"n2"});
    EXPECT_GT(repo->countReads, counts);
    // An id that is not loaded sends nothing and leaves the count alone.
    const int after = repo->countReads;
    settled(controller()->markNotificationAsRead("elsewhere"));
    EXPECT_EQ(repo->markedRead.size(), 1u);
    EXPECT_EQ(repo->countReads, after);
}

struct ClearCase {
    const char* name;
    bool grpc;
    std::int64_t offsetAfter;  // -1: a gRPC cursor, unchanged
};
class NotificationsClearTest : public NotificationsControllerTest, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(NotificationsClearTest, ClearingOneRowMovesTheRestCursorBack) {
    const ClearCase& c = GetParam();
    repo->grpc = c.grpc;
    repo->fill("dana", 150);
    start();
    loadAll(1);
    const NotificationPageContinuation before = *controller()->continuation();
    settled(controller()->clearNotification("n7"));
    EXPECT_EQ(state().notifications.size(), 99u);
    EXPECT_EQ(repo->deletedIds, std::vector<std::string>{"n7"});
    const NotificationPageContinuation after = *controller()->continuation();
    if (c.grpc) {
        EXPECT_EQ(after, before);
    } else {
        EXPECT_EQ(after.offset, c.offsetAfter);
        EXPECT_EQ(after.pageSize, 50);
        EXPECT_EQ(after.userId, "dana");
    }
    // Over REST the next page neither skips nor repeats a row.
    if (!c.grpc) {
        settled(controller()->loadMoreNotifications());
        EXPECT_EQ(state().notifications.size(), 149u);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NotificationsClearTest,
                         ::testing::Values(ClearCase{"rest", false, 99}, ClearCase{"grpc", true, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The server's refusals: the rows or flags come back and the call fails, so
// the list shows the error and never a success.
struct RefusalCase {
    const char* name;
    int action;  // 0 clear one, 1 clear all, 2 mark all read
    const char* failure;
};
class NotificationsRefusalTest : public NotificationsControllerTest,
                                 public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(NotificationsRefusalTest, ARefusedWriteBringsTheListBack) {
    const RefusalCase& c = GetParam();
    repo->fill("dana", 8);
    repo->deleteTaken = false;
    repo->markAllTaken = false;
    start();
    const NotificationsState before = state();
    Future<void> f = c.action == 0   ? controller()->clearNotification("n3")
                     : c.action == 1 ? controller()->clearAllNotifications()
                                     : controller()->markAllNotificationsAsRead();
    EXPECT_EQ(failureOf(std::move(f)), c.failure);
    EXPECT_EQ(state().notifications, before.notifications);
    EXPECT_EQ(state().status, StateStatus::success);
}

INSTANTIATE_TEST_SUITE_P(Table, NotificationsRefusalTest,
                         ::testing::Values(RefusalCase{"clear_one", 0, kDeleteNotificationFailed},
                                           RefusalCase{"clear_all", 1, kClearNotificationsFailed},
                                           RefusalCase{"mark_all", 2, kMarkAllReadFailed}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NoMemberCase {
    const char* name;
    bool clear;
};
class NotificationsNoMemberTest : public NotificationsControllerTest,
                                  public ::testing::WithParamInterface<NoMemberCase> {};

TEST_P(NotificationsNoMemberTest, WithoutAMemberIdNothingChangesAndItFails) {
    repo->fill("dana", 4);
    start();
    const NotificationsState before = state();
    // The member's id goes while the list is still the one shown.
    auto c = controller();
    platform::notifier(*container, signedInMemberProvider)->setState(std::nullopt);
    Future<void> f = GetParam().clear ? c->clearAllNotifications() : c->markAllNotificationsAsRead();
    EXPECT_EQ(failureOf(std::move(f)), kNoSignedInMember);
    EXPECT_TRUE(repo->clearedMembers.empty());
    EXPECT_TRUE(repo->markedAllMembers.empty());
    for (const NotificationsState& s : seen)
        if (!s.notifications.empty()) EXPECT_EQ(s.notifications, before.notifications);
}

INSTANTIATE_TEST_SUITE_P(Table, NotificationsNoMemberTest,
                         ::testing::Values(NoMemberCase{"mark_all", false}, NoMemberCase{"clear_all", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NotificationsControllerTest, MarkingAllReadThenClearingAllTakesEffectAtOnce) {
    repo->fill("dana", 6);
    start();
    settled(controller()->markAllNotificationsAsRead());
    EXPECT_FALSE(state().hasUnreadNotifications());
    settled(controller()->clearAllNotifications());
    EXPECT_TRUE(state().notifications.empty());
    EXPECT_FALSE(state().hasMore);
    EXPECT_EQ(repo->clearedMembers, std::vector<std::string>{"dana"});
}

TEST_F(NotificationsControllerTest, AMutationDropsTheLatePageOfALoadMore) {
    repo->fill("dana", 120);
    start();
    repo->holdPages = true;
    Future<void> more = controller()->loadMoreNotifications();
    loop.runUntilIdle();
    EXPECT_TRUE(state().isLoadingMore);
    ASSERT_EQ(repo->held.size(), 1u);
    settled(controller()->markNotificationAsRead("n1"));
    EXPECT_FALSE(state().isLoadingMore);
    repo->releaseOne();
    settled(std::move(more));
    EXPECT_EQ(state().notifications.size(), 50u);
    EXPECT_TRUE(state().notifications[1].isRead);
}

TEST_F(NotificationsControllerTest, ARefreshDropsTheLatePageOfAnEarlierOne) {
    repo->fill("dana", 30);
    start();
    repo->holdPages = true;
    Future<void> first = controller()->fetchNotifications(false);
    loop.runUntilIdle();
    repo->byMember["dana"].insert(repo->byMember["dana"].begin(), notice("late", "dana", -1));
    Future<void> second = controller()->fetchNotifications(false);
    loop.runUntilIdle();
    ASSERT_EQ(repo->held.size(), 2u);
    // The second answers first; the first's page, older, comes after it.
    auto early = std::move(repo->held.front());
    repo->held.pop_front();
    repo->releaseOne();
    settled(std::move(second));
    early.first.setValue(std::move(early.second));
    settled(std::move(first));
    EXPECT_EQ(ids().front(), "late");
    EXPECT_EQ(state().notifications.size(), 31u);
}

TEST_F(NotificationsControllerTest, LoadMoreWhileTheFirstPageLoadsDoesNothing) {
    repo->fill("dana", 120);
    repo->holdPages = true;
    start();
    ASSERT_EQ(repo->held.size(), 1u);
    // No state yet: nothing is read.
    auto more = controller()->loadMoreNotifications();
    loop.runUntilIdle();
    EXPECT_EQ(repo->pageReads, 1);
    repo->releaseOne();
    loop.runUntilIdle();
    settled(std::move(more));
    EXPECT_EQ(state().notifications.size(), 50u);
}

TEST_F(NotificationsControllerTest, AFailedRefreshKeepsTheListAndAFailedPollChangesNothing) {
    repo->fill("dana", 10);
    start();
    const NotificationsState before = state();
    repo->failPages = true;
    settled(controller()->pollForNotificationUpdates());
    EXPECT_EQ(state(), before);
    settled(controller()->fetchNotifications(false));
    EXPECT_EQ(state().status, StateStatus::error);
    EXPECT_EQ(state().notifications, before.notifications);
}

TEST_F(NotificationsControllerTest, ARefreshPastTheHundredPageBoundKeepsWorking) {
    // 5,020 loaded: more than 100 pages of 50 to cover them.
    repo->fill("dana", 5020, "n", 10);
    start();
    loadAll(101);
    ASSERT_EQ(state().notifications.size(), 5020u);
    auto& list = repo->byMember["dana"];
    list.insert(list.begin(), notice("fresh", "dana", 0));
    const int pages = repo->pageReads;
    settled(controller()->pollForNotificationUpdates());
    EXPECT_EQ(repo->pageReads - pages, 100);
    const NotificationsState s = state();
    EXPECT_EQ(s.status, StateStatus::success);
    EXPECT_EQ(s.notifications.front().id, "fresh");
    // The first 100 pages re-read and the older tail kept.
    EXPECT_EQ(s.notifications.size(), 5021u);
    EXPECT_EQ(s.notifications.back().id, "n5019");
    // An explicit refresh works the same way.
    settled(controller()->fetchNotifications(false));
    EXPECT_EQ(state().status, StateStatus::success);
    EXPECT_EQ(state().notifications.size(), 5021u);
}

TEST_F(NotificationsControllerTest, AnotherMembersListIsReplacedByTheLoadingStateFirst) {
    repo->fill("dana", 5, "a");
    repo->fill("sam", 5, "b");
    start();
    ASSERT_EQ(ids().front(), "a0");
    repo->holdPages = true;
    seen.clear();
    platform::notifier(*container, signedInMemberProvider)->setState(std::string("sam"));
    loop.runUntilIdle();
    // Before sam's first page: nothing of dana's.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), NotificationsState::loadingState());
    auto v = platform::read(*container, notificationsControllerProvider);
    if (const NotificationsState* s = v.valueOrNull())
        for (const auto& n : s->notifications) EXPECT_EQ(n.receiverId, "sam");
    while (!repo->held.empty()) repo->releaseOne();
    loop.runUntilIdle();
    EXPECT_EQ(ids().front(), "b0");
}

// Subtitles.
class RoomsWithLatest : public chat_fakes::FakeChats {
public:
    using FakeChats::FakeChats;
    std::map<std::string, Message> latest;
    std::map<std::string, Chat> rooms;
    int lastReads = 0;
    Future<std::optional<Message>> getLastMessage(std::string roomId) override {
        ++lastReads;
        auto it = latest.find(roomId);
        return Future<std::optional<Message>>::ready(it == latest.end() ? std::nullopt
                                                                         : std::optional<Message>(it->second));
    }
    Future<std::optional<Chat>> getChatById(std::string id) override {
        auto it = rooms.find(id);
        return Future<std::optional<Chat>>::ready(it == rooms.end() ? std::nullopt : std::optional<Chat>(it->second));
    }
};

class CommentsById : public CommentRepository {
public:
    std::map<std::string, Comment> byId;
    Future<std::vector<Comment>> getCommentsByPost(std::string, std::optional<int>, std::optional<int>) override {
        return Future<std::vector<Comment>>::ready({});
    }
    Future<std::map<std::string, int>> getCommentCountsBatch(std::vector<std::string>) override {
        return Future<std::map<std::string, int>>::ready({});
    }
    Future<std::optional<Comment>> getCommentById(std::string id) override {
        auto it = byId.find(id);
        return Future<std::optional<Comment>>::ready(it == byId.end() ? std::nullopt
                                                                       : std::optional<Comment>(it->second));
    }
};

constexpr const char* kMessageUuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kOtherUuid = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";

struct SubtitleCase {
    const char* name;
    NotificationType type;
    const char* referenceId;
    std::optional<std::string> secReferenceId;
    std::string expected;
};

std::string longText() {
    std::string s;
    for (int i = 0; i < 30; ++i) s += "word  \n";  // 300 characters with runs of space
    return s;
}
// The 300 characters as single-spaced words, cut at 120 with the trailing
// space removed: 24 words.
std::string longTextCut() {
    std::string s = "word";
    for (int i = 1; i < 24; ++i) s += " word";
    return s;
}

class NotificationSubtitleTest : public NotificationsControllerTest,
                                 public ::testing::WithParamInterface<SubtitleCase> {
protected:
    void addOverrides(std::vector<platform::ProviderOverride>& o) override {
        o.push_back(chatRepositoryProvider.overrideWithValue(std::static_pointer_cast<ChatRepository>(chats)));
        o.push_back(commentRepositoryProvider.overrideWithValue(std::static_pointer_cast<CommentRepository>(comments)));
    }
    chat_fakes::Calls calls;
    std::shared_ptr<RoomsWithLatest> chats = std::make_shared<RoomsWithLatest>(calls);
    std::shared_ptr<CommentsById> comments = std::make_shared<CommentsById>();
};

TEST_P(NotificationSubtitleTest, TheSecondLine) {
    const SubtitleCase& c = GetParam();
    Comment general;
    general.id = "c-long";
    general.commentType = CommentType::general;
    general.commentText = longText();
    comments->byId["c-long"] = general;
    Comment photo = general;
    photo.id = "c-photo";
    photo.commentType = CommentType::image;
    comments->byId["c-photo"] = photo;
    Message m;
    m.id = kMessageUuid;
    m.message = "See you at nine";
    chats->latest["room-1"] = m;
    Chat room;
    room.id = "room-2";
    room.roomName = "Endo  study\tgroup";
    chats->rooms["room-2"] = room;
    start();
    NotificationSubtitleKey key{c.referenceId, c.secReferenceId, "Sam Okafor", c.type};
    auto f = platform::readFuture(*container, notificationSubtitleProvider(key));
    EXPECT_EQ(settled(std::move(f)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotificationSubtitleTest,
    ::testing::Values(
        SubtitleCase{"long_comment", NotificationType::caseComment, "post", std::string("c-long"),
                     "\"" + longTextCut() + "...\""},
        SubtitleCase{"photo_comment", NotificationType::caseComment, "post", std::string("c-photo"), ""},
        SubtitleCase{"comment_without_second_reference", NotificationType::like, "post", std::nullopt, ""},
        SubtitleCase{"follow", NotificationType::follow, "x", std::nullopt, "Sam Okafor will be notified when you post"},
        SubtitleCase{"follow_back", NotificationType::followBack, "x", std::nullopt,
                     "Sam Okafor will be notified when you post"},
        SubtitleCase{"feedback_signed_off", NotificationType::cbdeFeedback, "x", std::nullopt, "Signed off"},
        SubtitleCase{"feedback_needs_work", NotificationType::cbdeFeedback, "x", std::string("needs_work"),
                     "Needs work"},
        SubtitleCase{"calibration_invite", NotificationType::cbdeCalibrationInvite, "x", std::nullopt,
                     "Grade the calibration cases before the round closes"},
        SubtitleCase{"job_interest", NotificationType::jobInterest, "x", std::nullopt,
                     "Tap to see their profile and credentials"},
        SubtitleCase{"message_as_text", NotificationType::directMessage, "room-1", std::string("Running  late"),
                     "Running late"},
        SubtitleCase{"message_latest", NotificationType::directMessage, "room-1", std::string(kMessageUuid),
                     "See you at nine"},
        SubtitleCase{"message_not_latest", NotificationType::groupChatMessage, "room-1", std::string(kOtherUuid), ""},
        SubtitleCase{"room_name", NotificationType::addedToChatGroup, "room-2", std::nullopt, "Endo study group"},
        SubtitleCase{"space_without_id", NotificationType::spaceJoinRequest, "x", std::nullopt, ""},
        SubtitleCase{"reminder_body", NotificationType::veskaDigest, "cred42:expired", std::nullopt,
                     "Renew it or upload the new one in Credentials & CE."},
        SubtitleCase{"connect_request", NotificationType::connectRequest, "x", std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NotificationTruncationTest, RunsOfSpaceAndTheCut) {
    EXPECT_EQ(truncateNotificationText("  a \n\t b  "), "a b");
    EXPECT_EQ(truncateNotificationText(std::string(120, 'x')), std::string(120, 'x'));
    EXPECT_EQ(truncateNotificationText(std::string(119, 'x') + " yz"), std::string(119, 'x') + "...");
}

class LatestMessageTest : public NotificationSubtitleTest {};

TEST_F(LatestMessageTest, AWatchedRoomIsReadAgainEveryThirtySeconds) {
    start();
    auto watch = platform::listen(*container, chatLatestMessageProvider("room-1"), [](const auto*, const auto&) {});
    loop.runUntilIdle();
    EXPECT_EQ(chats->lastReads, 1);
    loop.advance(29s);
    loop.runUntilIdle();
    EXPECT_EQ(chats->lastReads, 1);
    loop.advance(2s);
    loop.runUntilIdle();
    EXPECT_EQ(chats->lastReads, 2);
}

// The push service's observers.
class CountingPushClient : public NotificationPushClient {
public:
    int added = 0;
    int removed = 0;
    NotificationPushObservers observers;
    platform::StreamController<nlohmann::json> status{platform::StreamController<nlohmann::json>::Kind::broadcast};
    nlohmann::json now = {{"isEnabled", true}};
    Future<nlohmann::json> getNotificationStatus() override { return Future<nlohmann::json>::ready(now); }
    platform::Stream<nlohmann::json> statusChangeStream() override { return status.stream(); }
    std::function<void()> addObservers(NotificationPushObservers o) override {
        ++added;
        observers = std::move(o);
        return [this] { ++removed; };
    }
};

class NotificationPushTest : public NotificationsControllerTest {
protected:
    void addOverrides(std::vector<platform::ProviderOverride>& o) override {
        o.push_back(notificationsPushClientProvider.overrideWithValue(
            std::static_pointer_cast<NotificationPushClient>(push)));
    }
    std::shared_ptr<CountingPushClient> push = std::make_shared<CountingPushClient>();
};

TEST_F(NotificationPushTest, TheObserversAreAddedOncePerSessionAndRemovedAtItsEnd) {
    start();
    auto watch = platform::listen(*container, setupOneSignalUserObserversProvider, [](const auto*, const auto&) {});
    loop.runUntilIdle();
    for (int i = 0; i < 3; ++i) {
        (void)platform::read(*container, setupOneSignalUserObserversProvider);
        loop.runUntilIdle();
    }
    EXPECT_EQ(push->added, 1);
    EXPECT_EQ(push->removed, 0);
    // A change reaches the unread count.
    watchCount();
    const int counts = repo->countReads;
    push->observers.permissionChanged();
    loop.runUntilIdle();
    EXPECT_EQ(repo->countReads, counts + 1);
    push->observers.pushSubscriptionChanged(true, true);
    loop.runUntilIdle();
    EXPECT_EQ(repo->countReads, counts + 1);
    // The session's end takes them away.
    watch.close();
    container->endSessionScope([](const platform::ProviderDefBase&) { return false; });
    loop.runUntilIdle();
    EXPECT_EQ(push->removed, 1);
}

TEST_F(NotificationPushTest, TheSettingFollowsTheServiceAfterAQuietSpell) {
    start();
    auto watch = platform::listen(*container, notificationSettingsProvider, [](const auto*, const auto&) {});
    loop.runUntilIdle();
    auto value = [&] { return *platform::read(*container, notificationSettingsProvider).valueOrNull(); };
    EXPECT_TRUE(value());
    push->status.add({{"isEnabled", false}});
    loop.runUntilIdle();
    loop.advance(200ms);
    loop.runUntilIdle();
    EXPECT_TRUE(value());
    // Back to the current value within the spell: the change is cancelled.
    push->status.add({{"isEnabled", true}});
    loop.advance(400ms);
    loop.runUntilIdle();
    EXPECT_TRUE(value());
    push->status.add(nlohmann::json::object());
    loop.runUntilIdle();
    loop.advance(301ms);
    loop.runUntilIdle();
    EXPECT_FALSE(value());
}

TEST(NotificationSettingsTest, WithoutAPushServiceTheSettingIsOff) {
    platform::TestEventLoop loop;
    platform::ProviderContainer container;
    auto f = platform::readFuture(container, notificationSettingsProvider);
    loop.runUntilIdle();
    ASSERT_TRUE(f.isReady());
    EXPECT_FALSE(f.get());
}

}  // namespace
}  // namespace quorvane
