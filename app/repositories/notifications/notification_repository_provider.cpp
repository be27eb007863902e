#include "app/repositories/notifications/notification_repository_provider.h"

#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/services/grpc/contract/space_service_client.h"
#include "app/services/grpc/dispatch/grpc_dispatch_providers.h"
#include "app/services/grpc/transport/grpc_channels.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

// One RPC of the shared channel's client, taken at every call.
template <class Request, class Method>
auto spaceServiceCall(std::function<std::shared_ptr<SpaceServiceClient>()> client, Method method) {
    return [client, method](const Request& request) {
        auto c = client ? client() : nullptr;
        if (!c) throw GrpcStatusError(GrpcStatusCode::unavailable, "no gRPC channel");
        return ((*c).*method)(request, CallOptions{});
    };
}

}  // namespace

const platform::Provider<std::shared_ptr<NotificationRepository>> notificationRepositoryProvider(
    "notificationRepositoryProvider",
    [](platform::Ref ref) -> std::shared_ptr<NotificationRepository> {
        auto client = grpcClientSupplier<SpaceServiceClient>(ref.watch(grpcChannelsProvider));
        namespace v1 = ::vorn::v1;
        using C = SpaceServiceClient;
        NotificationGrpcCalls calls;
        calls.unreadCount =
            spaceServiceCall<v1::GetNotificationUnreadCountRequest>(client, &C::getNotificationUnreadCount);
        calls.list = spaceServiceCall<v1::ListNotificationsRequest>(client, &C::listNotifications);
        calls.markRead = spaceServiceCall<v1::MarkNotificationReadRequest>(client, &C::markNotificationRead);
        calls.markAllRead = spaceServiceCall<v1::MarkNotificationsReadRequest>(client, &C::markNotificationsRead);
        calls.deleteOne = spaceServiceCall<v1::DeleteNotificationRequest>(client, &C::deleteNotification);
        calls.deleteByReference =
            spaceServiceCall<v1::DeleteNotificationsByReferenceRequest>(client, &C::deleteNotificationsByReference);
        calls.deleteBetween =
            spaceServiceCall<v1::DeleteNotificationsBetweenRequest>(client, &C::deleteNotificationsBetween);
        // A container without preferences (a screen's own) still gets a
        // repository; its session reads as none.
        std::weak_ptr<platform::Preferences> prefs;
        platform::bestEffort("notification session preferences",
                             [&] { prefs = ref.read(sharedPreferencesProvider); });
        NotificationRepositoryImpl::SessionUid session = [prefs]() -> std::optional<std::string> {
            auto held = prefs.lock();
            return held ? currentUid(*held) : std::nullopt;
        };
        return std::make_shared<NotificationRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)),
                                                            ref.watch(restFallbackProvider), std::move(calls),
                                                            std::move(session));
    },
    platform::Lifetime::kept);

}  // namespace quorvane
