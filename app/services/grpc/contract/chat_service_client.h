#pragma once
// Client of vorn.v1.ChatService: one method per RPC, bound to the RPC's path.
#include <array>

#include "app/services/grpc/contract/grpc_client.h"
#include "vorn/v1/chat_service.pb.h"

namespace quorvane {

class ChatServiceClient : public GrpcClient {
public:
    using GrpcClient::GrpcClient;

    static constexpr MethodDescriptor kListChatRooms{"/vorn.v1.ChatService/ListChatRooms", RpcKind::unary};
    static constexpr MethodDescriptor kGetChatRoom{"/vorn.v1.ChatService/GetChatRoom", RpcKind::unary};

    // Every RPC of the service, in declaration order.
    static constexpr std::array<MethodDescriptor, 2> kMethods{{kListChatRooms, kGetChatRoom}};
    static constexpr std::string_view kServiceName = "vorn.v1.ChatService";

    platform::Future<::vorn::v1::ListChatRoomsResponse> listChatRooms(const ::vorn::v1::ListChatRoomsRequest& request,
                                                                      const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::GetChatRoomResponse> getChatRoom(const ::vorn::v1::GetChatRoomRequest& request,
                                                                  const CallOptions& options = {}) const;
};

}  // namespace quorvane
