#include "app/providers/notifications/notification_providers.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <stdexcept>

#include "app/models/cases/case_model.h"
#include "app/models/comment/comment.h"
#include "app/models/notification/veska_reminder_copy.h"
#include "app/models/postable/article_model.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/chat/chat_repository.h"
#include "app/repositories/chat/chat_repository_provider.h"
#include "app/repositories/comments/comment_repository.h"
#include "app/repositories/notifications/notification_repository_provider.h"
#include "app/repositories/postable/postable_repository.h"
#include "app/repositories/postable/postable_repository_provider.h"
#include "app/repositories/space/space_repository.h"
#include "app/repositories/space/space_repository_provider.h"
#include "app/services/polling/simplified_polling_service.h"
#include "app/utils/uuid_text.h"
#include "platform/async/best_effort.h"
#include "platform/async/event_loop.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Future;

namespace {

std::optional<std::string> notificationsUserIdFrom(const platform::AsyncValue<std::string>& uid) {
    if (uid.isLoading() || uid.hasError() || !uid.hasValue()) return std::nullopt;
    return *uid.valueOrNull();
}

std::unordered_map<std::string, bool> readFlagsOf(const NotificationsState* s) {
    std::unordered_map<std::string, bool> flags;
    if (!s) return flags;
    flags.reserve(s->notifications.size());
    for (const NotificationModel& n : s->notifications) flags.emplace(n.id, n.isRead);
    return flags;
}

}  // namespace

NotificationsState NotificationsState::copyWith(Changes c) const {
    NotificationsState s = *this;
    if (c.status) s.status = *c.status;
    if (c.notifications) s.notifications = std::move(*c.notifications);
    if (c.hasMore) s.hasMore = *c.hasMore;
    if (c.isLoadingMore) s.isLoadingMore = *c.isLoadingMore;
    return s;
}

bool NotificationsState::hasUnreadNotifications() const {
    return std::any_of(notifications.begin(), notifications.end(), [](const NotificationModel& n) { return !n.isRead; });
}

std::vector<NotificationModel> NotificationsController::sortedForDisplay(std::vector<NotificationModel> list) {
    const auto newerFirst = [](const NotificationModel& a, const NotificationModel& b) {
        return b.createdAt < a.createdAt;
    };
    // Pages come newest first: most lists need no sort.
    if (std::is_sorted(list.begin(), list.end(), newerFirst)) return list;
    std::stable_sort(list.begin(), list.end(),
                     [](const NotificationModel& a, const NotificationModel& b) { return b.createdAt < a.createdAt; });
    return list;
}

const NotificationsState* NotificationsController::presentState() const {
    if (!mounted()) return nullptr;
    const NotificationsState* held = nullptr;
    // No state at all before the first build has begun.
    platform::bestEffort("notifications state read", [&] { held = state().valueOrNull(); });
    return held;
}

std::optional<NotificationsState> NotificationsController::present() const {
    const NotificationsState* s = presentState();
    if (!s) return std::nullopt;
    return *s;
}

void NotificationsController::publish(NotificationsState s) {
    if (!disposed_) setValue(std::move(s));
}

void NotificationsController::invalidateUnreadCount() {
    if (!disposed_) ref().invalidate(unreadNotificationsCountProvider);
}

std::optional<std::string> NotificationsController::currentUserId() const {
    if (disposed_) return std::nullopt;
    return notificationsUserIdFrom(ref().read(currentUIDAsyncProvider));
}

bool NotificationsController::isCurrentUser(const std::optional<std::string>& userId) const {
    if (disposed_ || !mounted()) return false;
    const platform::AsyncValue<std::string> uid = ref().read(currentUIDAsyncProvider);
    if (uid.isLoading() || uid.hasError()) return false;
    if (!userId) return !uid.hasValue();
    return uid.hasValue() && *uid.valueOrNull() == *userId;
}

Future<NotificationPage> NotificationsController::getNotificationPage(std::string userId, std::int64_t pageSize,
                                                                      std::optional<NotificationPageContinuation> c) {
    return repository_->getNotificationPage(std::move(userId), pageSize, std::move(c));
}

void NotificationsController::startNotificationsPolling() {
    if (pollingRegistered_ || !pollingService_) return;
    pollingRegistered_ = true;
    std::weak_ptr<NotificationsController> weak = weak_from_this();
    pollingService_->registerPolling(
        [weak]() -> Future<void> {
            auto self = weak.lock();
            if (!self || self->disposed_) return platform::makeReadyFuture();
            return self->pollForNotificationUpdates();
        },
        SimplifiedPollingContext::notifications);
}

void NotificationsController::stopNotificationsPolling() {
    if (!pollingRegistered_) return;
    pollingRegistered_ = false;
    if (pollingService_) pollingService_->unregisterPolling(SimplifiedPollingContext::notifications);
}

void NotificationsController::teardown() {
    disposed_ = true;
    ++generation_;
    stopNotificationsPolling();
}

Future<NotificationsState> NotificationsController::build() {
    auto self = shared_from_this();
    disposed_ = false;
    repository_ = ref().read(notificationRepositoryProvider);
    pollingService_ = ref().read(simplifiedPollingServiceProvider);
    const platform::AsyncValue<std::string> uid = ref().watch(currentUIDAsyncProvider);
    std::weak_ptr<NotificationsController> weak = self;
    ref().onDispose([weak] {
        if (auto s = weak.lock()) s->teardown();
    });

    const std::optional<std::string> u = notificationsUserIdFrom(uid);
    // A rebuild holds the list it had; another member's is never shown.
    const std::optional<NotificationsState> previous = present();
    bool foreignHeld = false;
    if (previous)
        for (const NotificationModel& n : previous->notifications)
            if (!u || n.receiverId != *u) foreignHeld = true;
    if (u != loadedUserId_ || foreignHeld) {
        continuation_.reset();
        if (loadedUserId_ || foreignHeld) publish(NotificationsState::loadingState());
    }
    loadedUserId_ = u;
    const std::uint64_t g = ++generation_;
    ++fetchesInFlight_;
    NotificationPage page;
    try {
        if (u) {
            auto reading = getNotificationPage(*u, kPageSize, std::nullopt);
            page = co_await std::move(reading);
        }
    } catch (...) {
        --fetchesInFlight_;
        throw;
    }
    --fetchesInFlight_;
    if (disposed_ || generation_ != g || !isCurrentUser(u)) co_return NotificationsState::idleState();
    continuation_ = page.continuation;
    startNotificationsPolling();
    co_return NotificationsState{StateStatus::success, sortedForDisplay(std::move(page.items)),
                                 page.continuation.has_value(), false};
}

Future<void> NotificationsController::fetchNotifications(bool poll) {
    auto self = shared_from_this();
    if (disposed_) co_return;
    const NotificationsState* now = presentState();
    if (poll && now && now->isLoadingMore) co_return;

    const std::optional<std::string> u = currentUserId();
    const std::uint64_t g = ++generation_;
    std::size_t target = 0;
    if (u == loadedUserId_) {
        target = now ? now->notifications.size() : 0;
    } else {
        continuation_.reset();
        publish(NotificationsState::loadingState());
    }
    loadedUserId_ = u;
    ++fetchesInFlight_;
    if (const NotificationsState* s = presentState(); s && s->isLoadingMore)
        publish(s->copyWith({.isLoadingMore = false}));
    struct Lower {
        std::uint64_t& n;
        ~Lower() { --n; }
    } lower{fetchesInFlight_};

    try {
        std::vector<NotificationModel> collected;
        std::unordered_set<std::string> seen;
        std::size_t readCount = 0;
        int continuedPages = 0;
        std::optional<NotificationPageContinuation> next;
        bool pageBoundReached = false;
        for (;;) {
            NotificationPage page;
            if (u) {
                auto reading = getNotificationPage(*u, kPageSize, next);
                page = co_await std::move(reading);
            }
            if (disposed_ || generation_ != g || !isCurrentUser(u)) co_return;
            for (NotificationModel& n : page.items)
                if (seen.insert(n.id).second) collected.push_back(std::move(n));
            next = page.continuation;
            if (!next) break;
            ++continuedPages;
            readCount += page.items.size();
            if (readCount >= target) break;
            if (continuedPages >= kMaxRefreshPages) {
                pageBoundReached = true;
                break;
            }
        }
        if (disposed_ || (poll && mutationsInFlight_ > 0)) co_return;
        if (generation_ != g || !isCurrentUser(u)) co_return;
        if (pageBoundReached) {
            // The first pages are re-read; the older tail that was loaded
            // beyond them stays, with the cursor after it.
            if (const NotificationsState* loaded = presentState())
                for (const NotificationModel& n : loaded->notifications)
                    if (seen.insert(n.id).second) collected.push_back(n);
            next = continuation_;
        }
        continuation_ = next;
        publish(NotificationsState{StateStatus::success, sortedForDisplay(std::move(collected)), next.has_value(),
                                   false});
    } catch (...) {
        if (!poll && generation_ == g && isCurrentUser(u)) {
            NotificationsState failed = present().value_or(NotificationsState::idleState());
            failed.status = StateStatus::error;
            publish(std::move(failed));
        }
    }
}

Future<void> NotificationsController::pollForNotificationUpdates() {
    auto self = shared_from_this();
    if (disposed_ || mutationsInFlight_ > 0) co_return;
    const std::unordered_map<std::string, bool> before = readFlagsOf(presentState());
    auto refreshing = fetchNotifications(true);
    co_await std::move(refreshing);
    if (disposed_ || mutationsInFlight_ > 0) co_return;
    const std::unordered_map<std::string, bool> after = readFlagsOf(presentState());
    if (before != after) invalidateUnreadCount();
}

Future<void> NotificationsController::loadMoreNotifications() {
    auto self = shared_from_this();
    std::optional<NotificationsState> held = present();
    if (!held || !continuation_ || held->isLoadingMore || fetchesInFlight_ > 0) co_return;
    const std::optional<std::string> u = currentUserId();
    if (!u || u != loadedUserId_ || *u != continuation_->userId) {
        auto refreshing = fetchNotifications(false);
        co_await std::move(refreshing);
        co_return;
    }
    const std::uint64_t g = generation_;
    const std::uint64_t e = mutationEpoch_;
    held->isLoadingMore = true;
    publish(*held);
    const NotificationPageContinuation from = *continuation_;
    try {
        auto reading = getNotificationPage(*u, from.pageSize, from);
        NotificationPage page = co_await std::move(reading);
        if (generation_ != g || mutationEpoch_ != e || disposed_ || !isCurrentUser(u)) co_return;
        NotificationsState now = present().value_or(*held);
        std::set<std::string> ids;
        for (const NotificationModel& n : now.notifications) ids.insert(n.id);
        for (NotificationModel& n : page.items)
            if (ids.insert(n.id).second) now.notifications.push_back(std::move(n));
        continuation_ = page.continuation;
        now.notifications = sortedForDisplay(std::move(now.notifications));
        now.hasMore = page.continuation.has_value();
        now.isLoadingMore = false;
        publish(std::move(now));
    } catch (...) {
        if (generation_ == g && isCurrentUser(u)) {
            NotificationsState now = present().value_or(*held);
            now.isLoadingMore = false;
            publish(std::move(now));
        }
    }
}

Future<void> NotificationsController::withMutationGuard(std::function<Future<void>()> action) {
    auto self = shared_from_this();
    ++mutationsInFlight_;
    ++mutationEpoch_;
    ++generation_;
    struct Lower {
        std::uint64_t& n;
        ~Lower() { --n; }
    } lower{mutationsInFlight_};
    if (std::optional<NotificationsState> held = present(); held && held->isLoadingMore) {
        held->isLoadingMore = false;
        publish(*held);
    }
    auto running = action();
    co_await std::move(running);
}

Future<void> NotificationsController::recoverAfterFailedMutation(std::exception_ptr failure) {
    auto self = shared_from_this();
    auto refreshing = fetchNotifications(false);
    co_await std::move(refreshing);
    invalidateUnreadCount();
    std::rethrow_exception(failure);
}

Future<void> NotificationsController::markNotificationAsRead(std::string notificationId) {
    auto self = shared_from_this();
    auto guarded = withMutationGuard([self, notificationId]() -> Future<void> {
        std::optional<NotificationsState> held = self->present();
        if (!held) co_return;
        auto it = std::find_if(held->notifications.begin(), held->notifications.end(),
                               [&](const NotificationModel& n) { return n.id == notificationId; });
        if (it == held->notifications.end()) co_return;
        *it = it->copyWith(true);
        self->publish(*held);
        self->invalidateUnreadCount();
        // Not rolled back: the next poll brings the server's flag.
        auto marking = self->repository_->markAsRead(notificationId);
        const bool taken = co_await std::move(marking);
        (void)taken;
    });
    auto marked = platform::settled(std::move(guarded), "notification mark read");
    co_await std::move(marked);
}

Future<void> NotificationsController::markAllNotificationsAsRead() {
    auto self = shared_from_this();
    auto guarded = withMutationGuard([self]() -> Future<void> {
        const std::optional<std::string> u = self->currentUserId();
        if (!u) throw std::runtime_error(kNoSignedInMember);
        std::exception_ptr failure;
        try {
            const std::optional<NotificationsState> previous = self->present();
            if (previous) {
                NotificationsState read = *previous;
                for (NotificationModel& n : read.notifications) n = n.copyWith(true);
                self->publish(std::move(read));
            }
            self->invalidateUnreadCount();
            auto marking = self->repository_->markAllAsRead(*u);
            const bool taken = co_await std::move(marking);
            if (taken) {
                self->invalidateUnreadCount();
                co_return;
            }
            if (previous) self->publish(*previous);
            self->invalidateUnreadCount();
            throw std::runtime_error(kMarkAllReadFailed);
        } catch (...) {
            failure = std::current_exception();
        }
        auto recovering = self->recoverAfterFailedMutation(failure);
        co_await std::move(recovering);
    });
    co_await std::move(guarded);
}

Future<void> NotificationsController::clearNotification(std::string notificationId) {
    auto self = shared_from_this();
    auto guarded = withMutationGuard([self, notificationId]() -> Future<void> {
        std::exception_ptr failure;
        try {
            std::optional<NotificationsState> held = self->present();
            if (!held) co_return;
            auto it = std::find_if(held->notifications.begin(), held->notifications.end(),
                                   [&](const NotificationModel& n) { return n.id == notificationId; });
            if (it == held->notifications.end()) co_return;
            const NotificationsState previous = *held;
            const std::optional<NotificationPageContinuation> previousContinuation = self->continuation_;
            held->notifications.erase(it);
            const std::optional<NotificationPageContinuation>& c = self->continuation_;
            if (c && c->transport == NotificationPageTransport::rest && c->offset && *c->offset > 0)
                self->continuation_ = NotificationPageContinuation::rest(*c->offset - 1, c->pageSize, c->userId);
            self->publish(*held);
            self->invalidateUnreadCount();
            auto deleting = self->repository_->deleteNotificationById(notificationId);
            const bool taken = co_await std::move(deleting);
            if (taken) co_return;
            // Refused: the row comes back where it was.
            if (!self->disposed_) {
                self->continuation_ = previousContinuation;
                self->publish(previous);
            }
            throw std::runtime_error(kDeleteNotificationFailed);
        } catch (...) {
            failure = std::current_exception();
        }
        auto recovering = self->recoverAfterFailedMutation(failure);
        co_await std::move(recovering);
    });
    co_await std::move(guarded);
}

Future<void> NotificationsController::clearAllNotifications() {
    auto self = shared_from_this();
    auto guarded = withMutationGuard([self]() -> Future<void> {
        const std::optional<std::string> u = self->currentUserId();
        if (!u) throw std::runtime_error(kNoSignedInMember);
        std::exception_ptr failure;
        try {
            ++self->generation_;
            const std::optional<NotificationsState> previous = self->present();
            const std::optional<NotificationPageContinuation> previousContinuation = self->continuation_;
            self->continuation_.reset();
            NotificationsState cleared = previous.value_or(NotificationsState::idleState());
            cleared.notifications.clear();
            cleared.hasMore = false;
            cleared.isLoadingMore = false;
            self->publish(std::move(cleared));
            self->invalidateUnreadCount();
            auto deleting = self->repository_->deleteNotificationsByUserId(*u);
            const bool taken = co_await std::move(deleting);
            self->invalidateUnreadCount();
            if (taken) co_return;
            if (!self->disposed_ && previous) {
                self->continuation_ = previousContinuation;
                self->publish(*previous);
            }
            throw std::runtime_error(kClearNotificationsFailed);
        } catch (...) {
            failure = std::current_exception();
        }
        auto recovering = self->recoverAfterFailedMutation(failure);
        co_await std::move(recovering);
    });
    co_await std::move(guarded);
}

const platform::AsyncNotifierProvider<NotificationsController> notificationsControllerProvider(
    "notificationsControllerProvider", platform::Lifetime::kept);

const platform::FutureProvider<std::int64_t> unreadNotificationsCountProvider(
    "unreadNotificationsCountProvider", [](platform::Ref ref) -> Future<std::int64_t> {
        try {
            const std::optional<std::string> u = notificationsUserIdFrom(ref.watch(currentUIDAsyncProvider));
            if (!u) co_return 0;
            auto repository = ref.read(notificationRepositoryProvider);
            auto counting = repository->getUnreadCount(*u);
            const std::int64_t count = co_await std::move(counting);
            co_return count;
        } catch (...) {
            co_return 0;
        }
    });

const platform::Provider<std::shared_ptr<NotificationPushClient>> notificationsPushClientProvider(
    "notificationsPushClientProvider", [](platform::Ref) { return std::shared_ptr<NotificationPushClient>(); },
    platform::Lifetime::kept);

namespace {

bool pushEnabledIn(const nlohmann::json& status) {
    if (!status.is_object()) return false;
    auto it = status.find("isEnabled");
    return it != status.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

Future<bool> NotificationSettings::build() {
    auto self = shared_from_this();
    try {
        std::shared_ptr<NotificationPushClient> client = ref().read(notificationsPushClientProvider);
        if (!client) co_return false;
        std::weak_ptr<NotificationSettings> weak = self;
        statusSubscription_ = client->statusChangeStream().listen([weak](const nlohmann::json& event) {
            if (auto s = weak.lock()) s->debounceStateUpdate(pushEnabledIn(event));
        });
        ref().onDispose([weak] {
            if (auto s = weak.lock()) {
                s->statusSubscription_.cancel();
                s->debounceTimer_.cancel();
            }
        });
        auto reading = client->getNotificationStatus();
        const nlohmann::json status = co_await std::move(reading);
        isEnabled = pushEnabledIn(status);
        co_return isEnabled;
    } catch (...) {
        co_return false;
    }
}

void NotificationSettings::debounceStateUpdate(bool value) {
    debounceTimer_.cancel();
    if (value == isEnabled) return;
    std::weak_ptr<NotificationSettings> weak = weak_from_this();
    debounceTimer_ = platform::EventLoop::current().postDelayed(kDebounce, [weak, value] {
        auto s = weak.lock();
        if (!s || !s->mounted()) return;
        const bool* held = s->state().valueOrNull();
        if (!held || *held != value) s->setValue(value);
        s->isEnabled = value;
    });
}

const platform::AsyncNotifierProvider<NotificationSettings> notificationSettingsProvider(
    "notificationSettingsProvider");

std::string truncateNotificationText(const std::string& text) {
    std::string out;
    bool space = false;
    for (char ch : text) {
        if (std::isspace(static_cast<unsigned char>(ch))) {
            space = true;
            continue;
        }
        if (space && !out.empty()) out += ' ';
        space = false;
        out += ch;
    }
    constexpr std::size_t kLimit = 120;
    if (out.size() <= kLimit) return out;
    // Cut on a character boundary of the UTF-8 text.
    std::size_t cut = kLimit;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out + "...";
}

std::string toProviderArgText(const NotificationSubtitleKey& key) {
    return "(" + key.referenceId + ", " + key.secReferenceId.value_or("null") + ", " + key.senderName + ", " +
           key.type.toString() + ")";
}

namespace {

std::string quotedNotificationText(const std::string& text) {
    const std::string cut = truncateNotificationText(text);
    return cut.empty() ? std::string() : "\"" + cut + "\"";
}

Future<std::string> notificationPostTitle(platform::Ref ref, std::string postId) {
    try {
        auto repository = ref.read(postableRepositoryProvider);
        auto reading = repository->getPostableById(postId);
        PostablePtr post = co_await std::move(reading);
        if (!post) co_return std::string();
        std::string title;
        if (auto* c = dynamic_cast<const CaseModel*>(post.get())) title = c->title();
        if (auto* a = dynamic_cast<const ArticleModel*>(post.get())) title = a->title();
        co_return quotedNotificationText(title);
    } catch (...) {
        co_return std::string();
    }
}

Future<std::string> notificationCommentText(platform::Ref ref, std::optional<std::string> commentId) {
    if (!commentId || commentId->empty()) co_return std::string();
    try {
        auto repository = ref.read(commentRepositoryProvider);
        auto reading = repository->getCommentById(*commentId);
        std::optional<Comment> comment = co_await std::move(reading);
        if (!comment || comment->commentType != CommentType::general || !comment->commentText) co_return std::string();
        co_return quotedNotificationText(*comment->commentText);
    } catch (...) {
        co_return std::string();
    }
}

Future<std::string> notificationRoomName(platform::Ref ref, std::string roomId) {
    try {
        auto repository = ref.read(chatRepositoryProvider);
        auto reading = repository->getChatById(roomId);
        std::optional<Chat> room = co_await std::move(reading);
        if (!room || !room->roomName) co_return std::string();
        co_return truncateNotificationText(*room->roomName);
    } catch (...) {
        co_return std::string();
    }
}

Future<std::string> notificationSpaceName(platform::Ref ref, std::optional<std::string> spaceId) {
    if (!spaceId || spaceId->empty()) co_return std::string();
    try {
        auto repository = ref.read(spaceRepositoryProvider);
        auto reading = repository->getSpaceById(*spaceId);
        SpaceModel space = co_await std::move(reading);
        co_return truncateNotificationText(space.name);
    } catch (...) {
        co_return std::string();
    }
}

Future<std::string> notificationMessagePreview(platform::Ref ref, std::string roomId,
                                               std::optional<std::string> reference) {
    if (!reference || reference->empty()) co_return std::string();
    if (!isUuidText(*reference)) co_return truncateNotificationText(*reference);
    try {
        auto reading = ref.watchFuture(chatLatestMessageProvider(roomId));
        std::optional<Message> latest = co_await std::move(reading);
        if (!latest || latest->id != *reference) co_return std::string();
        const std::string text = latest->hasCaption() ? *latest->caption : latest->message;
        co_return truncateNotificationText(text);
    } catch (...) {
        co_return std::string();
    }
}

}  // namespace

const platform::FutureProviderFamily<std::string, NotificationSubtitleKey> notificationSubtitleProvider(
    "notificationSubtitleProvider", [](platform::Ref ref, NotificationSubtitleKey key) -> Future<std::string> {
        switch (key.type) {
            case NotificationType::casePost:
            case NotificationType::caseLike:
            case NotificationType::articlePost:
            case NotificationType::articleLike:
            case NotificationType::textPost:
                return notificationPostTitle(ref, key.referenceId);
            case NotificationType::caseComment:
            case NotificationType::articleComment:
            case NotificationType::like:
                return notificationCommentText(ref, key.secReferenceId);
            case NotificationType::follow:
            case NotificationType::followBack:
                return platform::makeReadyFuture<std::string>(key.senderName + " will be notified when you post");
            case NotificationType::addedToChatGroup:
                return notificationRoomName(ref, key.referenceId);
            case NotificationType::directMessage:
            case NotificationType::groupChatMessage:
                return notificationMessagePreview(ref, key.referenceId, key.secReferenceId);
            case NotificationType::spaceJoinRequest:
            case NotificationType::spaceJoinRequestApproved:
            case NotificationType::spaceJoinRequestDenied:
                return notificationSpaceName(ref, key.secReferenceId);
            case NotificationType::spaceMemberJoined:
                return notificationSpaceName(ref, key.referenceId);
            case NotificationType::cbdeFeedback:
                return platform::makeReadyFuture<std::string>(key.secReferenceId == "needs_work" ? "Needs work"
                                                                                                 : "Signed off");
            case NotificationType::cbdeCalibrationInvite:
                return platform::makeReadyFuture<std::string>("Grade the calibration cases before the round closes");
            case NotificationType::jobInterest:
                return platform::makeReadyFuture<std::string>("Tap to see their profile and credentials");
            case NotificationType::veskaDigest:
                return platform::makeReadyFuture<std::string>(veskaReminderCopy(key.referenceId).body);
            default:
                return platform::makeReadyFuture<std::string>(std::string());
        }
    });

const platform::FutureProviderFamily<std::optional<Message>, std::string> chatLatestMessageProvider(
    "chatLatestMessageProvider",
    [](platform::Ref ref, std::string roomId) -> Future<std::optional<Message>> {
        platform::TimerHandle timer =
            platform::EventLoop::current().postDelayed(std::chrono::seconds(30), [ref] {
                if (ref.mounted()) ref.invalidateSelf();
            });
        ref.onDispose([timer]() mutable { timer.cancel(); });
        try {
            auto repository = ref.read(chatRepositoryProvider);
            auto reading = repository->getLastMessage(roomId);
            std::optional<Message> latest = co_await std::move(reading);
            co_return latest;
        } catch (...) {
            co_return std::nullopt;
        }
    },
    platform::Lifetime::kept);

const platform::FutureProvider<std::monostate> setupOneSignalUserObserversProvider(
    "setupOneSignalUserObserversProvider", [](platform::Ref ref) -> Future<std::monostate> {
        platform::bestEffort("push observers", [&] {
            std::shared_ptr<NotificationPushClient> client = ref.read(notificationsPushClientProvider);
            if (!client) return;
            platform::ProviderContainer* container = &ref.container();
            auto both = [container] {
                platform::invalidate(*container, unreadNotificationsCountProvider);
                platform::invalidate(*container, notificationSettingsProvider);
            };
            NotificationPushObservers observers;
            observers.userStateChanged = both;
            observers.pushSubscriptionChanged = [both](bool previousOptedIn, bool optedIn) {
                if (previousOptedIn != optedIn) both();
            };
            observers.permissionChanged = both;
            std::function<void()> remove = client->addObservers(std::move(observers));
            // Once for the session: the set goes with the session's state.
            ref.onDispose([remove] {
                platform::bestEffort("push observers removal", [&] {
                    if (remove) remove();
                });
            });
        });
        co_return std::monostate{};
    });

}  // namespace quorvane
