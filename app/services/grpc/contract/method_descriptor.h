#pragma once
// What a client method is bound to: the RPC's full path
// ("/vorn.v1.ChatService/ListChatRooms") and its kind. Requests are encoded
// and responses decoded with the message types of the client method.
#include <string_view>

namespace quorvane {

enum class RpcKind { unary, serverStreaming };

struct MethodDescriptor {
    std::string_view path;
    RpcKind kind = RpcKind::unary;
};

}  // namespace quorvane
