// Every client method is bound to the path of its RPC, with its kind.
#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include "app/services/grpc/contract/assistant_service_client.h"
#include "app/services/grpc/contract/cbde_service_client.h"
#include "app/services/grpc/contract/chat_service_client.h"
#include "app/services/grpc/contract/chat_stream_service_client.h"
#include "app/services/grpc/contract/feed_stream_service_client.h"
#include "app/services/grpc/contract/health_client.h"
#include "app/services/grpc/contract/invite_service_client.h"
#include "app/services/grpc/contract/job_board_service_client.h"
#include "app/services/grpc/contract/location_service_client.h"
#include "app/services/grpc/contract/notification_stream_service_client.h"
#include "app/services/grpc/contract/reference_service_client.h"
#include "app/services/grpc/contract/referral_service_client.h"
#include "app/services/grpc/contract/space_service_client.h"
#include "app/services/grpc/contract/user_service_client.h"

namespace quorvane {
namespace {

// `file` is the definition file of the service; naming one of its messages
// links the file in.
template <class Client>
int checkClient(const google::protobuf::FileDescriptor* file) {
    std::string name(Client::kServiceName);
    auto* svc = file->FindServiceByName(name.substr(name.rfind('.') + 1));
    EXPECT_NE(svc, nullptr) << name;
    if (!svc) return 0;
    EXPECT_EQ(svc->full_name(), name);
    EXPECT_EQ(static_cast<int>(Client::kMethods.size()), svc->method_count()) << Client::kServiceName;
    for (int i = 0; i < svc->method_count() && i < static_cast<int>(Client::kMethods.size()); ++i) {
        auto* m = svc->method(i);
        EXPECT_EQ(Client::kMethods[i].path, "/" + svc->full_name() + "/" + m->name());
        EXPECT_EQ(Client::kMethods[i].kind == RpcKind::serverStreaming, m->server_streaming()) << m->full_name();
    }
    return svc->method_count();
}

TEST(ServiceClients, MethodsAreBoundToTheirPaths) {
    using namespace vorn::v1;
    auto* realtime = StreamHeartbeat::descriptor()->file();
    int total = checkClient<ChatServiceClient>(ChatRoomSummary::descriptor()->file()) +
                checkClient<ChatStreamServiceClient>(realtime) +
                checkClient<NotificationStreamServiceClient>(realtime) +
                checkClient<FeedStreamServiceClient>(realtime) +
                checkClient<AssistantServiceClient>(AssistantTurn::descriptor()->file()) +
                checkClient<SpaceServiceClient>(FollowerList::descriptor()->file()) +
                checkClient<CbdeServiceClient>(CbdeSubmission::descriptor()->file()) +
                checkClient<ReferenceServiceClient>(CdtCode::descriptor()->file()) +
                checkClient<LocationServiceClient>(SavedLocation::descriptor()->file()) +
                checkClient<InviteServiceClient>(PendingInvite::descriptor()->file()) +
                checkClient<ReferralServiceClient>(VouchRequest::descriptor()->file()) +
                checkClient<JobBoardServiceClient>(JobListing::descriptor()->file()) +
                checkClient<UserServiceClient>(ConnectedApp::descriptor()->file());
    EXPECT_EQ(total, 77);
    EXPECT_EQ(checkClient<HealthClient>(grpc::health::v1::HealthCheckRequest::descriptor()->file()), 1);
}

TEST(ServiceClients, ExamplePaths) {
    EXPECT_EQ(ChatServiceClient::kListChatRooms.path, "/vorn.v1.ChatService/ListChatRooms");
    EXPECT_EQ(HealthClient::kCheck.path, "/grpc.health.v1.Health/Check");
    EXPECT_EQ(ChatStreamServiceClient::kStreamUnreadCounts.kind, RpcKind::serverStreaming);
    EXPECT_EQ(ReferralServiceClient::kGetMyReferral.path, "/vorn.v1.ReferralService/GetMyReferral");
    EXPECT_EQ(CbdeServiceClient::kMethods.size(), 18u);
}

TEST(ServiceClients, AClientHoldsOnlyChannelDefaultsAndInterceptors) {
    CallOptions defaults{std::chrono::seconds(20), {{"x-quorvane-errors", "status"}}};
    UserServiceClient client(nullptr, defaults, {});
    EXPECT_EQ(client.channel(), nullptr);
    EXPECT_EQ(client.defaultOptions(), defaults);
    EXPECT_TRUE(client.interceptors().empty());
}

}  // namespace
}  // namespace quorvane
