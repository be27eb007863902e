#include "app/repositories/chat/chat_repository_provider.h"

#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/grpc/contract/chat_service_client.h"
#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/services/grpc/dispatch/grpc_dispatch_providers.h"
#include "app/services/grpc/transport/grpc_channels.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::shared_ptr<ChatRepository>> chatRepositoryProvider(
    "chatRepositoryProvider",
    [](platform::Ref ref) -> std::shared_ptr<ChatRepository> {
        // The client comes from the shared channel at every call.
        auto client = grpcClientSupplier<ChatServiceClient>(ref.watch(grpcChannelsProvider));
        auto noChannel = [] { return GrpcStatusError(GrpcStatusCode::unavailable, "no gRPC channel"); };
        ChatRepositoryImpl::ListRoomsCall listRooms = [client, noChannel](vorn::v1::ListChatRoomsRequest request) {
            auto c = client();
            if (!c) throw noChannel();
            return c->listChatRooms(request);
        };
        ChatRepositoryImpl::GetRoomCall getRoom = [client, noChannel](std::string chatId) {
            auto c = client();
            if (!c) throw noChannel();
            vorn::v1::GetChatRoomRequest request;
            request.set_chat_id(chatId);
            return c->getChatRoom(request);
        };
        std::weak_ptr<platform::Preferences> prefs = ref.read(sharedPreferencesProvider);
        ChatRepositoryImpl::SignedInUser signedIn = [prefs]() -> std::optional<std::string> {
            auto held = prefs.lock();
            return held ? currentUid(*held) : std::nullopt;
        };
        return std::make_shared<ChatRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)),
                                                    ref.watch(restFallbackProvider), std::move(listRooms),
                                                    std::move(getRoom), std::move(signedIn));
    },
    platform::Lifetime::autoDispose);

}  // namespace quorvane
