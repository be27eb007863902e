#pragma once
// An in-memory notification repository for the controller's and the list's
// tests: each member's notifications, newest first, served in REST pages by
// offset (or gRPC tokens), answers that can be held, refusals on demand.
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/repositories/notifications/notification_repository.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/ui/connectivity.h"
#include "app/services/polling/simplified_polling_service.h"

namespace quorvane::notifications_test {

using platform::Future;

inline NotificationModel notice(const std::string& id, const std::string& receiver, int minutesAgo, bool read = false) {
    NotificationModel n;
    n.id = id;
    n.receiverId = receiver;
    n.senderId = "sender";
    n.type = NotificationType::follow;
    n.referenceId = "ref-" + id;
    n.isRead = read;
    n.createdAt = platform::DateTime::fromMicrosecondsSinceEpoch((1'800'000'000'000LL - minutesAgo * 60'000LL) * 1000, true);
    return n;
}

class MemoryNotifications : public NotificationRepository {
public:
    std::map<std::string, std::vector<NotificationModel>> byMember;
    bool grpc = false;
    bool holdPages = false;
    std::deque<std::pair<platform::Promise<NotificationPage>, NotificationPage>> held;
    int pageReads = 0;
    int countReads = 0;
    bool failPages = false;
    bool markAllTaken = true;
    bool deleteTaken = true;
    std::vector<std::string> markedRead;
    std::vector<std::string> deletedIds;
    std::vector<std::string> clearedMembers;
    std::vector<std::string> markedAllMembers;
    // Ids a page repeats from the page before, to test duplicates.
    int repeatFromPrevious = 0;

    Future<NotificationPage> getNotificationPage(std::string userId, std::int64_t pageSize,
                                                 std::optional<NotificationPageContinuation> c) override {
        ++pageReads;
        if (failPages) return Future<NotificationPage>::failed(std::make_exception_ptr(std::runtime_error("down")));
        const std::vector<NotificationModel>& all = byMember[userId];
        std::int64_t offset = 0;
        if (c) offset = grpc ? std::stoll(*c->pageToken) : c->offset.value_or(0);
        if (offset > 0) offset -= std::min<std::int64_t>(offset, repeatFromPrevious);
        NotificationPage page;
        const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(all.size()), offset + pageSize);
        for (std::int64_t i = offset; i < end; ++i) page.items.push_back(all[static_cast<std::size_t>(i)]);
        if (end < static_cast<std::int64_t>(all.size())) {
            page.continuation = grpc ? NotificationPageContinuation::grpc(pageSize, std::to_string(end), {}, userId)
                                     : NotificationPageContinuation::rest(end, pageSize, userId);
        }
        if (!holdPages) return Future<NotificationPage>::ready(std::move(page));
        held.emplace_back(platform::Promise<NotificationPage>(), std::move(page));
        return held.back().first.future();
    }
    void releaseOne() {
        auto [promise, page] = std::move(held.front());
        held.pop_front();
        promise.setValue(std::move(page));
    }
    Future<std::int64_t> getUnreadCount(std::string userId) override {
        ++countReads;
        std::int64_t n = 0;
        for (const auto& x : byMember[userId]) n += x.isRead ? 0 : 1;
        return Future<std::int64_t>::ready(n);
    }
    Future<bool> markAsRead(std::string id) override {
        markedRead.push_back(id);
        return Future<bool>::ready(true);
    }
    Future<bool> markAllAsRead(std::string userId) override {
        markedAllMembers.push_back(userId);
        if (markAllTaken)
            for (auto& x : byMember[userId]) x.isRead = true;
        return Future<bool>::ready(markAllTaken);
    }
    Future<NotificationModel> createNotification(std::string, std::string, std::string, std::string, NotificationType,
                                                 std::optional<std::string>) override {
        return Future<NotificationModel>::ready(NotificationModel{});
    }
    Future<void> deleteNotification(std::string, std::string, std::string, NotificationType) override {
        return platform::makeReadyFuture();
    }
    Future<bool> deleteNotificationById(std::string id) override {
        deletedIds.push_back(id);
        if (deleteTaken)
            for (auto& [member, list] : byMember)
                std::erase_if(list, [&](const NotificationModel& n) { return n.id == id; });
        return Future<bool>::ready(deleteTaken);
    }
    Future<bool> deleteNotificationsByReferenceId(std::string) override { return Future<bool>::ready(true); }
    Future<bool> deleteNotificationsByUserId(std::string userId) override {
        clearedMembers.push_back(userId);
        if (deleteTaken) byMember[userId].clear();
        return Future<bool>::ready(deleteTaken);
    }

    // n notifications for the member, newest first, ids "<prefix>0".. .
    void fill(const std::string& member, int n, const std::string& prefix = "n", int startMinutes = 0) {
        for (int i = 0; i < n; ++i) byMember[member].push_back(notice(prefix + std::to_string(i), member, startMinutes + i));
    }
};

class SteadyNetwork final : public PollingConnectivitySource {
public:
    Future<std::vector<platform::ConnectionKind>> check() override {
        return platform::makeReadyFuture(std::vector<platform::ConnectionKind>{platform::ConnectionKind::wifi});
    }
    platform::Stream<std::vector<platform::ConnectionKind>> changes() override { return controller.stream(); }
    platform::StreamController<std::vector<platform::ConnectionKind>> controller;
};

}  // namespace quorvane::notifications_test
