#include "app/services/grpc/contract/chat_service_client.h"

namespace quorvane {

platform::Future<::vorn::v1::ListChatRoomsResponse> ChatServiceClient::listChatRooms(
    const ::vorn::v1::ListChatRoomsRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ListChatRoomsResponse>(kListChatRooms, request, options);
}

platform::Future<::vorn::v1::GetChatRoomResponse> ChatServiceClient::getChatRoom(
    const ::vorn::v1::GetChatRoomRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::GetChatRoomResponse>(kGetChatRoom, request, options);
}

}  // namespace quorvane
