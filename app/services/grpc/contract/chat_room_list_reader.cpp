#include "app/services/grpc/contract/chat_room_list_reader.h"

#include <algorithm>

namespace quorvane {

namespace {
bool isDeliveryStatus(std::string_view status) { return status == "sending" || status == "sent" || status == "failed"; }
}  // namespace

std::string ChatListFailure::describe() const {
    if (inBandError) return "chat list failed: " + inBandError->text;
    std::string what;
    switch (fault) {
        case ChatListFault::summaryWithoutRoom:
            what = "summary without room";
            break;
        case ChatListFault::roomWithoutId:
            what = "room without id";
            break;
        case ChatListFault::memberNotInRoom:
            what = "member not among the room's members";
            break;
        case ChatListFault::lastMessageIncomplete:
            what = "last message without message";
            break;
        case ChatListFault::unsupportedStatus:
            what = "last message with unsupported status";
            break;
        case ChatListFault::malformedPage:
            what = pageFault ? std::string(pageFaultDescription(*pageFault)) : "malformed page";
            break;
    }
    return "malformed chat list: " + what;
}

std::optional<ChatListFault> checkChatRoomSummary(const vorn::v1::ChatRoomSummary& summary, std::string_view memberId) {
    if (!summary.has_room()) return ChatListFault::summaryWithoutRoom;
    if (summary.room().id().empty()) return ChatListFault::roomWithoutId;
    const auto& members = summary.member_user_ids();
    if (memberId.empty() || std::find(members.begin(), members.end(), memberId) == members.end())
        return ChatListFault::memberNotInRoom;
    if (summary.has_last_message()) {
        const auto& last = summary.last_message();
        if (!last.has_message()) return ChatListFault::lastMessageIncomplete;
        if (!isDeliveryStatus(last.message().status())) return ChatListFault::unsupportedStatus;
    }
    return std::nullopt;
}

ChatRoomListReader::ChatRoomListReader(std::string memberId) : memberId_(std::move(memberId)) {}

vorn::v1::ListChatRoomsRequest ChatRoomListReader::nextRequest() const {
    vorn::v1::ListChatRoomsRequest request;
    request.set_page_size(kPageSize);
    request.set_page_token(pages_.nextToken());
    return request;
}

std::optional<ChatListFailure> ChatRoomListReader::accept(const vorn::v1::ListChatRoomsResponse& page) {
    if (auto error = parseInBandError(page.error())) {
        ChatListFailure failure;
        failure.inBandError = std::move(error);
        return failure;
    }
    // The whole page is checked before any of it is kept.
    for (const auto& summary : page.rooms()) {
        if (auto fault = checkChatRoomSummary(summary, memberId_)) {
            ChatListFailure failure;
            failure.fault = *fault;
            if (summary.has_room()) failure.roomId = summary.room().id();
            return failure;
        }
    }
    if (auto fault = pages_.accept(static_cast<std::size_t>(page.rooms_size()), page.next_page_token(), kPageSize)) {
        ChatListFailure failure;
        failure.pageFault = fault;
        return failure;
    }
    for (const auto& summary : page.rooms()) {
        if (roomIds_.insert(summary.room().id()).second) rooms_.push_back(summary);
    }
    return std::nullopt;
}

ChatRoomRead readChatRoom(const vorn::v1::GetChatRoomResponse& response) {
    if (auto error = parseInBandError(response.error())) {
        if (error->isMiss()) return NoChatRoom{};
        return std::move(*error);
    }
    if (!response.has_room() || !response.room().has_room()) return NoChatRoom{};
    return response.room().room();
}

}  // namespace quorvane
