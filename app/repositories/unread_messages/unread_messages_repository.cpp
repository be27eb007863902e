#include "app/repositories/unread_messages/unread_messages_repository.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/repositories/chat/chat_repository.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/json_fields.h"
#include "platform/async/errors.h"

namespace quorvane {
namespace {

using json_fields::Json;
using platform::Future;

class UnreadCountError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void reportUnread(std::exception_ptr error, const char* function) {
    SentryService::instance().captureException(std::move(error), reportHint("UnreadMessagesRepositoryImpl", function));
}

void requireIds(std::initializer_list<const std::string*> ids) {
    for (const std::string* id : ids) {
        if (!looksLikeChatId(*id)) throw std::invalid_argument("an id that is not an id was refused before any request");
    }
}

// A JSON number cut towards zero; null gives 0.
std::int64_t truncated(const Json& value, const char* key) {
    if (value.is_null()) return 0;
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float() && std::isfinite(value.get<double>())) return static_cast<std::int64_t>(value.get<double>());
    throw json_fields::JsonTypeError(key, "a number");
}

// The answer object of a per-room, total or mark-read call.
const Json& objectOf(const platform::Response& r, const char* failure) {
    if (r.statusCode != 200) {
        throw UnreadCountError(failure + (r.statusCode == 0 ? std::string("null") : std::to_string(r.statusCode)) + ")");
    }
    const Json* body = r.data.json();
    if (body == nullptr || !body->is_object()) throw UnreadCountError("the answer is not an object");
    return *body;
}

// An integer that must be whole; missing or null gives 0.
std::int64_t countUnder(const Json& body, const char* key) {
    const Json* v = json_fields::nonNull(body, key);
    return v ? json_fields::asInteger(*v, key) : 0;
}

Future<std::int64_t> readCount(std::shared_ptr<VexoInstance> api, std::string path, const char* key,
                               const char* failureText, const char* function, std::initializer_list<std::string> ids) {
    std::exception_ptr failure;
    try {
        for (const auto& id : ids) requireIds({&id});
        auto pendingResponse = api->client()->get(path);
        platform::Response r = co_await std::move(pendingResponse);
        co_return countUnder(objectOf(r, failureText), key);
    } catch (...) {
        failure = std::current_exception();
    }
    reportUnread(failure, function);
    co_return 0;
}

}  // namespace

UnreadMessagesRepositoryImpl::UnreadMessagesRepositoryImpl(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}

Future<std::optional<BatchedUnreadCounts>> UnreadMessagesRepositoryImpl::getAllUnreadCounts() {
    auto api = api_;
    std::exception_ptr failure;
    try {
        auto pendingResponse = api->client()->get("/chat/messages/batch/unread_counts");
        platform::Response r = co_await std::move(pendingResponse);
        if (r.statusCode == 404 || r.statusCode == 405) co_return std::nullopt;
        if (r.statusCode != 200) throw UnreadCountError("Failed to get unread counts (status: " + std::to_string(r.statusCode) + ")");
        const Json* body = r.data.json();
        if (body == nullptr || !body->is_object()) throw UnreadCountError("the unread counts answer is not an object");
        BatchedUnreadCounts counts;
        if (const Json* total = json_fields::find(*body, "total")) counts.total = truncated(*total, "total");
        if (const Json* byChat = json_fields::nonNull(*body, "byChat")) {
            if (!byChat->is_object()) throw json_fields::JsonTypeError("byChat", "an object");
            for (auto it = byChat->begin(); it != byChat->end(); ++it) counts.byChat[it.key()] = truncated(*it, "byChat");
        }
        co_return counts;
    } catch (...) {
        failure = std::current_exception();
    }
    const auto status = platform::responseStatusOf(failure);
    if (status == 404 || status == 405) co_return std::nullopt;
    std::rethrow_exception(failure);
}

Future<std::int64_t> UnreadMessagesRepositoryImpl::getChatUnreadCount(std::string chatId, std::string userId) {
    std::string path = looksLikeChatId(chatId) && looksLikeChatId(userId) ? Endpoints::unreadCountByChatId(userId, chatId) : "";
    return readCount(api_, std::move(path), "unreadCount", "Failed to get chat unread count (status: ",
                     "getChatUnreadCount()", {chatId, userId});
}

Future<std::int64_t> UnreadMessagesRepositoryImpl::getTotalUnreadCount(std::string userId) {
    std::string path = looksLikeChatId(userId) ? "/chat/messages/unread_count/" + Endpoints::seg(userId) : "";
    return readCount(api_, std::move(path), "totalUnread", "Failed to get total unread count (status: ",
                     "getTotalUnreadCount()", {userId});
}

Future<bool> UnreadMessagesRepositoryImpl::markChatAsRead(std::string chatId, std::string userId) {
    auto api = api_;
    std::exception_ptr failure;
    try {
        requireIds({&chatId, &userId});
        auto pendingResponse = api->client()->put(Endpoints::markChatAsRead(userId, chatId));
        platform::Response r = co_await std::move(pendingResponse);
        const Json& body = objectOf(r, "Failed to mark chat as read (status: ");
        const Json* success = json_fields::nonNull(body, "success");
        co_return success ? json_fields::asFlag(*success, "success") : false;
    } catch (...) {
        failure = std::current_exception();
    }
    reportUnread(failure, "markChatAsRead()");
    co_return false;
}

}  // namespace quorvane
