#pragma once
// What the chat feature relies on when it reads the member's rooms over
// ChatService: the listing rules and the checks of every summary.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/services/grpc/contract/in_band_error.h"
#include "app/services/grpc/contract/page_token_sequence.h"
#include "vorn/v1/chat_service.pb.h"

namespace quorvane {

enum class ChatListFault {
    summaryWithoutRoom,
    roomWithoutId,
    memberNotInRoom,
    lastMessageIncomplete,  // a last message without its `message`
    unsupportedStatus,      // a last message whose status is not a delivery status
    malformedPage,          // see pageFault
};

struct ChatListFailure {
    ChatListFault fault = ChatListFault::malformedPage;
    std::optional<PageFault> pageFault;
    std::optional<InBandError> inBandError;  // set when the backend reported the failure
    std::string roomId;                      // the summary at fault, when known

    std::string describe() const;
};

// The checks of one summary against the signed-in member.
std::optional<ChatListFault> checkChatRoomSummary(const vorn::v1::ChatRoomSummary& summary, std::string_view memberId);

class ChatRoomListReader {
public:
    static constexpr int kPageSize = 200;
    static constexpr int kMaxPages = 100;

    explicit ChatRoomListReader(std::string memberId);

    // The request of the next page.
    vorn::v1::ListChatRoomsRequest nextRequest() const;
    bool finished() const { return pages_.finished(); }

    // Takes one page. A failure ends the whole listing.
    std::optional<ChatListFailure> accept(const vorn::v1::ListChatRoomsResponse& page);

    // The rooms read so far, in order; of two summaries of one room the first.
    const std::vector<vorn::v1::ChatRoomSummary>& rooms() const { return rooms_; }
    std::vector<vorn::v1::ChatRoomSummary> takeRooms() { return std::move(rooms_); }

private:
    std::string memberId_;
    PageTokenSequence pages_{kMaxPages};
    std::vector<vorn::v1::ChatRoomSummary> rooms_;
    std::set<std::string, std::less<>> roomIds_;
};

// Reading one room: its room, no room (not found, not permitted, or no
// summary), or a failure the backend reported.
struct NoChatRoom {};
using ChatRoomRead = std::variant<vorn::v1::ChatRoom, NoChatRoom, InBandError>;
ChatRoomRead readChatRoom(const vorn::v1::GetChatRoomResponse& response);

}  // namespace quorvane
