#include "app/repositories/chat/chat_repository.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <set>
#include <stdexcept>
#include <unordered_set>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/grpc/contract/chat_room_list_reader.h"
#include "app/services/grpc/contract/in_band_error.h"
#include "app/services/grpc/dispatch/canonical_error.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "app/utils/json_fields.h"
#include "platform/async/best_effort.h"
#include "platform/async/developer_lines.h"
#include "platform/async/errors.h"
#include "vorn/v1/chat_service.pb.h"

namespace quorvane {
namespace {

using json_fields::Json;
using platform::Future;
using Api = std::shared_ptr<VexoInstance>;

class ChatRepositoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// gRPC list answers the client cannot use; the REST road may answer instead.
class ChatSummaryPaginationException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class ChatSummaryDecodeIncompatibility : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ChatIdRefused : public std::invalid_argument {
public:
    ChatIdRefused() : std::invalid_argument("an id that is not an id was refused before any request") {}
};

void report(std::exception_ptr error, const char* function) {
    SentryService::instance().captureException(std::move(error), reportHint("ChatRepository", function));
}

void requireId(const std::string& id) {
    if (!looksLikeChatId(id)) throw ChatIdRefused();
}

std::string statusText(int status) { return status == 0 ? "null" : std::to_string(status); }

// The status of an answer the client refused, or none for other failures.
std::optional<int> refusedStatus(const std::exception_ptr& error) {
    auto* vexo = platform::errorAs<platform::VexoException>(error);
    if (vexo == nullptr || vexo->type != platform::VexoExceptionType::badResponse) return std::nullopt;
    return vexo->statusCode();
}

// Member changes read the backend's own statuses; a 401 still goes through
// the session's refresh.
platform::Options ownStatuses() {
    platform::Options options;
    options.validateStatus = [](int status) { return status != 401; };
    return options;
}

std::int64_t microsOf(const google::protobuf::Timestamp& ts) {
    return ts.seconds() * 1000000 + ts.nanos() / 1000;
}

std::string isoOf(const google::protobuf::Timestamp& ts) {
    return platform::DateTime::fromMicrosecondsSinceEpoch(microsOf(ts), true).toIso8601();
}

Chat chatFromGrpcRoom(const vorn::v1::ChatRoom& room, const platform::Clock& clock) {
    Json j{{"id", room.id()},
           {"roomName", room.room_name()},
           {"adminId", room.admin_id()},
           {"roomType", room.room_type()},
           {"createdAt", room.has_created_at() ? Json(isoOf(room.created_at())) : Json(nullptr)}};
    return Chat::fromJson(j, clock);
}

Json readByFromGrpc(const vorn::v1::Message& m) {
    if (!m.has_read_by() || m.read_by().empty()) return nullptr;
    Json parsed = Json::parse(m.read_by(), nullptr, false);
    if (parsed.is_discarded()) return nullptr;
    if (parsed.is_array()) return parsed;
    if (parsed.is_object()) return Json::array({std::move(parsed)});
    return nullptr;
}

bool isDeliveryStatus(const std::string& status) { return status == "sending" || status == "sent" || status == "failed"; }

Message messageFromGrpc(const vorn::v1::ChatMessage& chatMessage, const platform::Clock& clock) {
    if (!chatMessage.has_message())
        throw ChatSummaryDecodeIncompatibility("Chat summary contained an incomplete last message");
    const vorn::v1::Message& m = chatMessage.message();
    if (!isDeliveryStatus(m.status()))
        throw ChatSummaryDecodeIncompatibility("Chat summary contained an unsupported message status");
    const platform::DateTime at = m.has_created_at()
                                      ? platform::DateTime::fromMicrosecondsSinceEpoch(microsOf(m.created_at()), true)
                                      : clock.now().toUtc().subtract(std::chrono::seconds(1296000));
    std::optional<std::string> photoId;
    for (const auto& attachment : chatMessage.attachments()) {
        if (attachment.has_photo_id()) {
            photoId = attachment.photo_id();
            break;
        }
    }
    Json j{{"id", m.id()},
           {"chatId", m.chat_id()},
           {"creatorId", m.creator_id()},
           {"message", m.message()},
           {"messageType", m.message_type()},
           {"status", m.status()},
           {"createdAt", at.toIso8601()},
           {"caption", chatMessage.has_caption() ? Json(chatMessage.caption()) : Json(nullptr)},
           {"readAt", m.has_read_at() ? Json(isoOf(m.read_at())) : Json(nullptr)},
           {"readBy", readByFromGrpc(m)}};
    Message message = Message::fromJson(j, clock);
    if (photoId) {
        PhotoModel photo;
        photo.id = *photoId;
        photo.createdAt = message.createdAt;
        photo.parentId = message.id;
        message.photo = std::move(photo);
    }
    return message;
}

[[noreturn]] void throwListFailure(const ChatListFailure& failure, const std::string& errorText) {
    if (failure.inBandError) {
        if (auto status = inBandErrorToGrpcError(errorText)) throw *status;
        throw GrpcResponseStateError();
    }
    switch (failure.fault) {
        case ChatListFault::summaryWithoutRoom:
        case ChatListFault::roomWithoutId:
            throw std::logic_error("ListChatRooms returned a room without an id");
        case ChatListFault::memberNotInRoom:
            throw std::logic_error("ListChatRooms did not match the session user");
        case ChatListFault::lastMessageIncomplete:
            throw ChatSummaryDecodeIncompatibility("Chat summary contained an incomplete last message");
        case ChatListFault::unsupportedStatus:
            throw ChatSummaryDecodeIncompatibility("Chat summary contained an unsupported message status");
        case ChatListFault::malformedPage:
            break;
    }
    if (failure.pageFault == PageFault::tooManyPages)
        throw ChatSummaryPaginationException("ListChatRooms exceeded the bounded page limit");
    throw ChatSummaryPaginationException("ListChatRooms returned an invalid page token");
}

ChatList withoutRepeats(ChatList rooms) {
    std::unordered_set<std::string> seen;
    ChatList out;
    out.reserve(rooms.size());
    for (auto& room : rooms) {
        if (seen.insert(room.id).second) out.push_back(std::move(room));
    }
    return out;
}

Future<ChatList> restRooms(ChatRestLoader loader, bool dropRepeats) {
    auto pending = loader();
    auto rooms = co_await std::move(pending);
    if (dropRepeats) co_return withoutRepeats(std::move(rooms));
    co_return rooms;
}

bool sameLastMessage(const std::optional<Message>& a, const std::optional<Message>& b) {
    if (!a || !b) return !a && !b;
    const auto receipts = [](const Message& m) { return m.readBy ? *m.readBy : Json(nullptr); };
    const auto photoId = [](const Message& m) { return m.photo ? std::optional<std::string>(m.photo->id) : std::nullopt; };
    return a->id == b->id && a->chatId == b->chatId && a->creatorId == b->creatorId && a->message == b->message &&
           a->messageType == b->messageType && a->status == b->status && a->caption == b->caption &&
           a->readAt == b->readAt && receipts(*a) == receipts(*b) && a->createdAt == b->createdAt &&
           photoId(*a) == photoId(*b);
}

Future<ChatList> restChats(Api api, std::string userId, const platform::Clock* clock) {
    requireId(userId);
    auto pendingResponse = api->client()->get("/chat/chat_rooms/by_user/" + Endpoints::seg(userId));
    platform::Response r = co_await std::move(pendingResponse);
    if (r.statusCode != 200) throw ChatRepositoryError("Failed to get chats (status: " + statusText(r.statusCode) + ")");
    const Json* body = r.data.json();
    if (body == nullptr || !body->is_array()) throw ChatRepositoryError("Failed to get chats: the answer is not a list");
    ChatList out;
    out.reserve(body->size());
    for (const Json& element : *body) out.push_back(Chat::fromJson(element, *clock));
    co_return out;
}

Future<std::optional<Chat>> restChatById(Api api, std::string chatId, const platform::Clock* clock) {
    std::optional<platform::Response> response;
    std::exception_ptr failure;
    try {
        auto pendingResponse = api->client()->get("/chat/chat_rooms/" + Endpoints::seg(chatId));
        response.emplace(co_await std::move(pendingResponse));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (refusedStatus(failure)) co_return std::nullopt;
        std::rethrow_exception(failure);
    }
    if (response->statusCode != 200) co_return std::nullopt;
    const Json* body = response->data.json();
    if (body == nullptr) throw ChatRepositoryError("Failed to get chat: the answer is not JSON");
    co_return Chat::fromJson(*body, *clock);
}

Future<std::optional<Chat>> grpcChatById(ChatRepositoryImpl::GetRoomCall call, std::string chatId,
                                         const platform::Clock* clock) {
    if (!call) throw GrpcStatusError(GrpcStatusCode::unavailable, "no gRPC channel");
    auto pendingAnswer = nullOnCanonicalMiss([call, chatId] { return call(chatId); });
    auto answer = co_await std::move(pendingAnswer);
    if (!answer) co_return std::nullopt;
    ChatRoomRead read = readChatRoom(*answer);
    if (auto* error = std::get_if<InBandError>(&read)) throwForGrpcResponseError(error->text);
    if (auto* room = std::get_if<vorn::v1::ChatRoom>(&read)) co_return chatFromGrpcRoom(*room, *clock);
    co_return std::nullopt;
}

// The newest messages by room; a failed status and an answer of another
// shape are failures here, which the callers turn into what they need.
Future<LastMessages> fetchLastMessages(Api api, std::vector<std::string> chatIds, const platform::Clock* clock) {
    if (chatIds.empty()) co_return LastMessages{};
    for (const auto& id : chatIds) requireId(id);
    auto pendingResponse = api->client()->post("/chat/messages/batch/last_messages",
                                               platform::RequestData::json(Json{{"chatIds", chatIds}}));
    platform::Response r = co_await std::move(pendingResponse);
    if (r.statusCode != 200)
        throw ChatRepositoryError("Failed to get last messages (status: " + statusText(r.statusCode) + ")");
    const Json* body = r.data.json();
    const Json* data = body && body->is_object() ? json_fields::find(*body, "data") : nullptr;
    if (data == nullptr || !data->is_object()) throw ChatRepositoryError("Failed to get last messages: no data map");
    LastMessages out;
    for (auto it = data->begin(); it != data->end(); ++it) {
        out[it.key()] = it->is_object() ? std::optional<Message>(Message::fromJson(*it, *clock)) : std::nullopt;
    }
    co_return out;
}

Future<bool> write(Api api, std::string method, std::string path, Json body, const char* failure, const char* function) {
    std::exception_ptr error;
    try {
        auto client = api->client();
        auto data = body.is_null() ? platform::RequestData{} : platform::RequestData::json(body);
        platform::Future<platform::Response> pendingResponse =
            method == "PATCH" ? client->patch(path, std::move(data)) : client->del(path, std::move(data));
        platform::Response r = co_await std::move(pendingResponse);
        if (r.statusCode != 200) throw ChatRepositoryError(failure + statusText(r.statusCode) + ")");
        co_return true;
    } catch (...) {
        error = std::current_exception();
    }
    report(error, function);
    co_return false;
}

Future<ChatMemberChangeResult> changeMember(Api api, bool add, std::string chatId, std::string userId) {
    const char* function = add ? "addMember()" : "removeMember()";
    std::exception_ptr error;
    try {
        requireId(chatId);
        auto client = api->client();
        auto body = platform::RequestData::json(Json{{"userId", userId}});
        const std::string path = Endpoints::chatRoomMembers(chatId);
        platform::Future<platform::Response> pendingResponse =
            add ? client->post(path, std::move(body), {}, ownStatuses()) : client->del(path, std::move(body), {}, ownStatuses());
        platform::Response r = co_await std::move(pendingResponse);
        if (r.statusCode == 200 || r.statusCode == 201) co_return ChatMemberChangeResult::success;
        if (r.statusCode == 403) co_return ChatMemberChangeResult::forbidden;
        co_return ChatMemberChangeResult::failed;
    } catch (...) {
        error = std::current_exception();
    }
    if (refusedStatus(error) == 403) co_return ChatMemberChangeResult::forbidden;
    report(error, function);
    co_return ChatMemberChangeResult::failed;
}

}  // namespace

bool looksLikeChatId(const std::string& id) {
    if (id.empty() || id.size() > 128) return false;
    return std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

bool isChatSummaryIncompatibility(const std::exception_ptr& error) {
    return platform::errorAs<ChatSummaryPaginationException>(error) != nullptr ||
           platform::errorAs<ChatSummaryDecodeIncompatibility>(error) != nullptr;
}

bool sameLogicalSummaries(const ChatList& rest, const ChatList& grpc) {
    const auto byId = [](const ChatList& list) {
        std::map<std::string, const Chat*> out;
        for (const auto& c : list) out.emplace(c.id, &c);
        return out;
    };
    const auto a = byId(rest);
    const auto b = byId(grpc);
    if (a.size() != b.size()) return false;
    for (const auto& [id, left] : a) {
        auto it = b.find(id);
        if (it == b.end()) return false;
        const Chat& right = *it->second;
        if (left->roomName != right.roomName || left->adminId != right.adminId || left->roomType != right.roomType ||
            left->createdAt != right.createdAt)
            return false;
        if (std::set<std::string>(left->memberUIDs.begin(), left->memberUIDs.end()) !=
            std::set<std::string>(right.memberUIDs.begin(), right.memberUIDs.end()))
            return false;
        if (!sameLastMessage(left->lastMessage, right.lastMessage)) return false;
    }
    return true;
}

Future<ChatList> listChatRoomSummaries(ChatRepositoryImpl::ListRoomsCall call, std::string currentUserId,
                                       const platform::Clock& clock) {
    if (!call) throw GrpcStatusError(GrpcStatusCode::unavailable, "no gRPC channel");
    const platform::Clock* time = &clock;
    ChatRoomListReader reader(currentUserId);
    while (!reader.finished()) {
        auto pendingPage = call(reader.nextRequest());
        auto page = co_await std::move(pendingPage);
        if (auto failure = reader.accept(page)) throwListFailure(*failure, page.error());
    }
    ChatList out;
    out.reserve(reader.rooms().size());
    for (const auto& summary : reader.rooms()) {
        Chat chat = chatFromGrpcRoom(summary.room(), *time);
        std::unordered_set<std::string> seen;
        for (const auto& member : summary.member_user_ids()) {
            if (seen.insert(member).second) chat.memberUIDs.push_back(member);
        }
        if (summary.has_last_message()) chat.lastMessage = messageFromGrpc(summary.last_message(), *time);
        out.push_back(std::move(chat));
    }
    co_return out;
}

ChatRepositoryImpl::ChatRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> dispatch,
                                       ListRoomsCall listRooms, GetRoomCall getRoom, SignedInUser signedInUser,
                                       const platform::Clock& clock)
    : api_(std::move(api)),
      dispatch_(std::move(dispatch)),
      listRooms_(std::move(listRooms)),
      getRoom_(std::move(getRoom)),
      signedInUser_(std::move(signedInUser)),
      clock_(clock) {}

// readChats has reported the failure.
Future<ChatList> ChatRepositoryImpl::getChats(std::string userId) {
    try {
        auto pending = readChats(std::move(userId));
        co_return co_await std::move(pending);
    } catch (...) {
        platform::noteIgnoredFailure("chats read", std::current_exception());
    }
    co_return ChatList{};
}

Future<ChatList> ChatRepositoryImpl::readChats(std::string userId) {
    auto api = api_;
    const platform::Clock* clock = &clock_;
    std::exception_ptr failure;
    try {
        auto pending = restChats(api, std::move(userId), clock);
        co_return co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "getChats()");
    std::rethrow_exception(failure);
}

Future<ChatList> ChatRepositoryImpl::getChatSummaries(ChatRestLoader restLoader, std::string currentUserId) {
    const std::optional<std::string> stored = signedInUser_ ? signedInUser_() : std::nullopt;
    const bool sessionMatches = stored && !stored->empty() && *stored == currentUserId;
    const GrpcMode mode = dispatch_ ? dispatch_->readMode(GrpcArea::chat) : GrpcMode::off;
    if (!dispatch_ || !sessionMatches || mode == GrpcMode::off) return restRooms(std::move(restLoader), false);
    ReadOptions<ChatList> options;
    options.equals = sameLogicalSummaries;
    options.recoverableError = isChatSummaryIncompatibility;
    const platform::Clock* clock = &clock_;
    return dispatch_->read(
        GrpcArea::chat,
        [call = listRooms_, currentUserId, clock] { return listChatRoomSummaries(call, currentUserId, *clock); },
        "listChatRooms", [restLoader, on = mode == GrpcMode::on] { return restRooms(restLoader, on); },
        std::move(options));
}

Future<std::optional<Chat>> ChatRepositoryImpl::getChatById(std::string chatId) {
    auto api = api_;
    auto dispatch = dispatch_;
    auto call = getRoom_;
    const platform::Clock* clock = &clock_;
    std::exception_ptr failure;
    try {
        requireId(chatId);
        auto rest = [api, chatId, clock] { return restChatById(api, chatId, clock); };
        if (!dispatch) {
            auto pending = rest();
            co_return co_await std::move(pending);
        }
        auto pending = dispatch->read(
            GrpcArea::chat, [call, chatId, clock] { return grpcChatById(call, chatId, clock); }, "getChatRoom", rest);
        co_return co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "getChatById()");
    co_return std::nullopt;
}

Future<std::optional<ChatComposite>> ChatRepositoryImpl::getChatComposite(std::string chatId,
                                                                         std::vector<std::string> includes) {
    auto api = api_;
    const platform::Clock* clock = &clock_;
    const auto log = [](const std::string& line) {
        platform::DeveloperLines::write("[ChatRepository.getChatComposite] " + line);
    };
    const auto started = std::chrono::steady_clock::now();
    const auto sinceStart = [&started] {
        return std::to_string(
                   std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()) +
               " ms";
    };
    std::exception_ptr failure;
    try {
        requireId(chatId);
        const std::string path = Endpoints::chatRoomComposite(chatId, includes);
        log("start");
        log("GET " + path);
        std::optional<platform::Response> response;
        std::exception_ptr requestFailure;
        try {
            auto pendingResponse = api->client()->get(path);
            response.emplace(co_await std::move(pendingResponse));
        } catch (...) {
            requestFailure = std::current_exception();
        }
        if (requestFailure) {
            if (!refusedStatus(requestFailure)) std::rethrow_exception(requestFailure);
            log("answer after " + sinceStart() + ", status " + std::to_string(*refusedStatus(requestFailure)));
            log("Non-200 status code, returning null");
            co_return std::nullopt;
        }
        log("answer after " + sinceStart() + ", status " + std::to_string(response->statusCode));
        if (response->statusCode != 200) {
            log("Non-200 status code, returning null");
            co_return std::nullopt;
        }
        const Json* body = response->data.json();
        if (body == nullptr) throw ChatRepositoryError("Failed to get chat composite: the answer is not JSON");
        const auto parseStart = std::chrono::steady_clock::now();
        ChatComposite composite = ChatComposite::fromJson(*body, *clock);
        log("parsed " + std::to_string(composite.messages.size()) + " messages in " +
            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                  parseStart)
                               .count()) +
            " ms");
        log("total " + sinceStart());
        co_return composite;
    } catch (...) {
        failure = std::current_exception();
    }
    platform::sentry::Hint hint = reportHint("ChatRepository", "getChatComposite()");
    hint.set("chatId", chatId);
    SentryService::instance().captureException(failure, std::move(hint));
    co_return std::nullopt;
}

Future<std::vector<Message>> ChatRepositoryImpl::getMessages(std::string chatId, int limit,
                                                             std::optional<std::string> before) {
    auto api = api_;
    const platform::Clock* clock = &clock_;
    std::exception_ptr failure;
    try {
        requireId(chatId);
        if (before) requireId(*before);
        platform::QueryParameters query;
        query.push_back({"limit", {std::to_string(limit)}});
        query.push_back({"offset", {"0"}});
        if (before) query.push_back({"before", {*before}});
        auto pendingResponse = api->client()->get("/chat/messages/by_room/" + Endpoints::seg(chatId), std::move(query));
        platform::Response r = co_await std::move(pendingResponse);
        if (r.statusCode != 200)
            throw ChatRepositoryError("Failed to get messages (status: " + statusText(r.statusCode) + ")");
        const Json* body = r.data.json();
        if (body == nullptr || !body->is_array()) throw ChatRepositoryError("Failed to get messages: not a list");
        std::vector<Message> out;
        out.reserve(body->size());
        for (const Json& element : *body) out.push_back(Message::fromJson(element, *clock));
        co_return out;
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "getMessages()");
    std::rethrow_exception(failure);
}

Future<std::optional<Message>> ChatRepositoryImpl::getLastMessage(std::string chatId) {
    auto api = api_;
    const platform::Clock* clock = &clock_;
    std::exception_ptr failure;
    try {
        requireId(chatId);
        auto pendingResponse = api->client()->get("/chat/messages/last_message/" + Endpoints::seg(chatId));
        platform::Response r = co_await std::move(pendingResponse);
        if (r.statusCode != 200)
            throw ChatRepositoryError("Failed to get last message (status: " + statusText(r.statusCode) + ")");
        const Json* body = r.data.json();
        // A room without messages answers null.
        if (body == nullptr || body->is_null()) co_return std::nullopt;
        co_return Message::fromJson(*body, *clock);
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "lastMessage()");
    co_return std::nullopt;
}

Future<LastMessages> ChatRepositoryImpl::getLastMessagesBatch(std::vector<std::string> chatIds) {
    auto api = api_;
    const platform::Clock* clock = &clock_;
    std::exception_ptr failure;
    try {
        auto pending = fetchLastMessages(api, std::move(chatIds), clock);
        co_return co_await std::move(pending);
    } catch (const ChatRepositoryError&) {
        // A failed status or another shape of answer: nothing to show.
        co_return LastMessages{};
    } catch (...) {
        failure = std::current_exception();
    }
    if (refusedStatus(failure)) co_return LastMessages{};
    report(failure, "getLastMessagesBatch()");
    co_return LastMessages{};
}

Future<LastMessages> ChatRepositoryImpl::readLastMessagesBatch(std::vector<std::string> chatIds) {
    auto api = api_;
    const platform::Clock* clock = &clock_;
    std::exception_ptr failure;
    try {
        auto pending = fetchLastMessages(api, std::move(chatIds), clock);
        co_return co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "getLastMessagesBatch()");
    std::rethrow_exception(failure);
}

Future<void> ChatRepositoryImpl::createChat(Chat chat) {
    auto api = api_;
    std::exception_ptr failure;
    try {
        requireId(chat.id);
        if (!chat.roomType) throw ChatRepositoryError("Failed to create chat room - a room needs a type");
        Json body{{"id", chat.id},
                  {"roomName", chat.roomName ? Json(*chat.roomName) : Json(nullptr)},
                  {"roomType", std::string(chat.roomType->name())},
                  {"adminId", chat.adminId ? Json(*chat.adminId) : Json(nullptr)}};
        auto pendingResponse = api->client()->post("/chat/chat_rooms", platform::RequestData::json(body));
        platform::Response r = co_await std::move(pendingResponse);
        if (r.statusCode != 200)
            throw ChatRepositoryError("Failed to create chat room - statusCode: " + statusText(r.statusCode));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "createChatRoom()");
    std::rethrow_exception(failure);
}

Future<bool> ChatRepositoryImpl::updateChat(Chat chat) {
    if (!looksLikeChatId(chat.id)) {
        report(std::make_exception_ptr(ChatIdRefused()), "updateChatRoom()");
        return Future<bool>::ready(false);
    }
    return write(api_, "PATCH", "/chat/chat_rooms/" + Endpoints::seg(chat.id), chat.toJson(),
                 "Failed to update chat room (status: ", "updateChatRoom()");
}

Future<bool> ChatRepositoryImpl::deleteChat(std::string chatId) {
    if (!looksLikeChatId(chatId)) {
        report(std::make_exception_ptr(ChatIdRefused()), "deleteChatRoom()");
        return Future<bool>::ready(false);
    }
    return write(api_, "DELETE", "/chat/chat_rooms/" + Endpoints::seg(chatId), nullptr,
                 "Failed to delete chat room (status: ", "deleteChatRoom()");
}

Future<ChatMemberChangeResult> ChatRepositoryImpl::addMember(std::string chatId, std::string userId) {
    return changeMember(api_, true, std::move(chatId), std::move(userId));
}

Future<ChatMemberChangeResult> ChatRepositoryImpl::removeMember(std::string chatId, std::string userId) {
    return changeMember(api_, false, std::move(chatId), std::move(userId));
}

Future<MessageCreateResult> ChatRepositoryImpl::createMessageDetailed(Message message) {
    auto api = api_;
    std::exception_ptr failure;
    try {
        requireId(message.chatId);
        auto pendingResponse = api->client()->post("/chat/messages", platform::RequestData::json(message.toJson()));
        platform::Response r = co_await std::move(pendingResponse);
        if (r.statusCode != 200)
            throw ChatRepositoryError("Failed to create message (status: " + statusText(r.statusCode) + ")");
        const Json* body = r.data.json();
        if (body == nullptr || !body->is_object()) throw ChatRepositoryError("Failed to create message: not an object");
        MessageCreateResult result;
        result.captionPersisted = !message.hasCaption() || body->contains("caption");
        const Json* success = json_fields::find(*body, "success");
        result.success = success != nullptr && success->is_boolean() && success->get<bool>();
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "createMessge()");
    co_return MessageCreateResult::failure();
}

Future<bool> ChatRepositoryImpl::createMessage(Message message) {
    auto pending = createMessageDetailed(std::move(message));
    auto result = co_await std::move(pending);
    co_return result.success;
}

Future<bool> ChatRepositoryImpl::deleteMessage(std::string messageId) {
    auto api = api_;
    std::exception_ptr failure;
    try {
        requireId(messageId);
        auto pendingResponse = api->client()->del("/chat/messages/" + Endpoints::seg(messageId));
        platform::Response r = co_await std::move(pendingResponse);
        if (r.statusCode != 200)
            throw ChatRepositoryError("Failed to delete message (status: " + statusText(r.statusCode) + ")");
        const Json* body = r.data.json();
        const Json* success = body && body->is_object() ? json_fields::find(*body, "success") : nullptr;
        if (success == nullptr || !success->is_boolean())
            throw ChatRepositoryError("Failed to delete message: no success flag");
        co_return success->get<bool>();
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "deleteMessage()");
    co_return false;
}

Future<bool> ChatRepositoryImpl::deleteMessages(std::string chatId) {
    if (!looksLikeChatId(chatId)) {
        report(std::make_exception_ptr(ChatIdRefused()), "deleteMessages()");
        return Future<bool>::ready(false);
    }
    return write(api_, "DELETE", "/chat/messages/by_room/" + Endpoints::seg(chatId), nullptr,
                 "Failed to delete messages (status: ", "deleteMessages()");
}

}  // namespace quorvane
