#pragma once
// How many messages the signed-in member has not read, per room and in
// total, and marking a room as read; over REST.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/future.h"

namespace quorvane {

class VexoInstance;

struct BatchedUnreadCounts {
    std::int64_t total = 0;
    std::map<std::string, std::int64_t> byChat;
    bool operator==(const BatchedUnreadCounts&) const = default;
};

class UnreadMessagesRepository {
public:
    virtual ~UnreadMessagesRepository() = default;
    // None when the server has no batch route (404 or 405); other failures
    // are passed on, unreported.
    virtual platform::Future<std::optional<BatchedUnreadCounts>> getAllUnreadCounts() = 0;
    // Reported failures give 0, 0 and false.
    virtual platform::Future<std::int64_t> getChatUnreadCount(std::string chatId, std::string userId) = 0;
    virtual platform::Future<std::int64_t> getTotalUnreadCount(std::string userId) = 0;
    virtual platform::Future<bool> markChatAsRead(std::string chatId, std::string userId) = 0;
};

class UnreadMessagesRepositoryImpl final : public UnreadMessagesRepository {
public:
    explicit UnreadMessagesRepositoryImpl(std::shared_ptr<VexoInstance> api);

    platform::Future<std::optional<BatchedUnreadCounts>> getAllUnreadCounts() override;
    platform::Future<std::int64_t> getChatUnreadCount(std::string chatId, std::string userId) override;
    platform::Future<std::int64_t> getTotalUnreadCount(std::string userId) override;
    platform::Future<bool> markChatAsRead(std::string chatId, std::string userId) override;

private:
    std::shared_ptr<VexoInstance> api_;
};

}  // namespace quorvane
