// The gRPC side of the local backend over real TLS: the health service
// open to all, UserService for the member of the bearer in the metadata, and
// the same policies and store as REST.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/dental_schools/dental_schools_api.h"

#include "health/v1/health.grpc.pb.h"
#include "vorn/v1/reference_service.grpc.pb.h"
#include "vorn/v1/user_service.grpc.pb.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <mutex>

namespace quorvane::devserver::testing {
namespace {

namespace v1 = ::vorn::v1;

class DevserverGrpcTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerOptions options = testOptions(clock());
        options.grpcPort = 0;
        options.settings["grpc-areas"] = "users";
        options.requestLog = [this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
        };
        startServer(std::move(options));
        channel_ = channelTrusting(server_->grpcRootCertificatePem());
    }

    std::shared_ptr<grpc::Channel> channelTrusting(const std::string& rootPem) {
        grpc::SslCredentialsOptions ssl;
        ssl.pem_root_certs = rootPem;
        return grpc::CreateChannel("127.0.0.1:" + std::to_string(server_->grpcPort()), grpc::SslCredentials(ssl));
    }

    std::unique_ptr<grpc::ClientContext> call(const std::optional<std::string>& bearer) {
        auto context = std::make_unique<grpc::ClientContext>();
        context->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        if (bearer) context->AddMetadata("authorization", "Bearer " + *bearer);
        return context;
    }

    std::vector<std::string> log() {
        std::lock_guard lock(logMutex_);
        return log_;
    }

    std::shared_ptr<grpc::Channel> channel_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

TEST_F(DevserverGrpcTest, TheHealthServiceAnswersWithoutATokenOverTls) {
    ASSERT_GT(server_->grpcPort(), 0);
    auto health = grpc::health::v1::Health::NewStub(channel_);
    grpc::health::v1::HealthCheckRequest request;
    grpc::health::v1::HealthCheckResponse response;
    auto context = call(std::nullopt);
    ASSERT_TRUE(health->Check(context.get(), request, &response).ok());
    EXPECT_EQ(response.status(), grpc::health::v1::HealthCheckResponse::SERVING);

    request.set_service("vorn.v1.UserService");
    auto again = call(std::nullopt);
    ASSERT_TRUE(health->Check(again.get(), request, &response).ok());
    EXPECT_EQ(response.status(), grpc::health::v1::HealthCheckResponse::SERVING);

    request.set_service("vorn.v1.NoSuchService");
    auto unknown = call(std::nullopt);
    ASSERT_TRUE(health->Check(unknown.get(), request, &response).ok());
    EXPECT_EQ(response.status(), grpc::health::v1::HealthCheckResponse::SERVICE_UNKNOWN);

    std::vector<std::string> lines = log();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "gRPC /grpc.health.v1.Health/Check OK"), lines.end());
}

TEST_F(DevserverGrpcTest, AClientThatDoesNotTrustTheAuthorityIsRefused) {
    // Another authority, made the same way: its server certificate is not ours.
    auto stranger = channelTrusting(makeLoopbackTlsMaterial(kStartTime).caCertificatePem);
    auto health = grpc::health::v1::Health::NewStub(stranger);
    grpc::health::v1::HealthCheckResponse response;
    auto context = call(std::nullopt);
    context->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(3));
    EXPECT_FALSE(health->Check(context.get(), {}, &response).ok());
}

TEST_F(DevserverGrpcTest, UserServiceActsForTheMemberOfTheBearer) {
    auto users = v1::UserService::NewStub(channel_);
    const std::string dana = api().signIn().access;

    v1::ListConnectedAppsResponse apps;
    auto list = call(dana);
    ASSERT_TRUE(users->ListConnectedApps(list.get(), {}, &apps).ok());
    ASSERT_EQ(apps.apps_size(), 1);
    EXPECT_EQ(apps.apps(0).name(), "Chairside Notes");
    EXPECT_EQ(apps.apps(0).client_id(), devserver::demoId("oauth-client", "chairside-notes"));

    // Another member has no apps of Dana's.
    const std::string grace = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
    auto other = call(grace);
    ASSERT_TRUE(users->ListConnectedApps(other.get(), {}, &apps).ok());
    EXPECT_EQ(apps.apps_size(), 0);

    // A write lands in the same store the REST routes read.
    v1::AcceptPiiPledgeRequest pledge;
    pledge.set_pledge_version("2025-01");
    v1::AcceptPiiPledgeResponse accepted;
    auto accept = call(dana);
    ASSERT_TRUE(users->AcceptPiiPledge(accept.get(), pledge, &accepted).ok());
    EXPECT_EQ(accepted.error(), "");
    EXPECT_EQ(accepted.pii_pledge_accepted_at().seconds(), kStartTime);
    EXPECT_EQ(api().get("/users/profile/" + demoId(), dana).body["piiPledgeVersion"], "2025-01");

    std::vector<std::string> lines = log();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "gRPC /vorn.v1.UserService/ListConnectedApps OK"), lines.end());
}

TEST_F(DevserverGrpcTest, CallsAreRefusedByTheSamePoliciesAsRest) {
    auto users = v1::UserService::NewStub(channel_);
    const std::string dana = api().signIn().access;
    v1::ListConnectedAppsResponse apps;

    struct Case {
        const char* name;
        std::optional<std::string> bearer;
    };
    for (const Case& c : {Case{"no token", std::nullopt}, Case{"bad token", std::string("forged")}}) {
        SCOPED_TRACE(c.name);
        auto context = call(c.bearer);
        grpc::Status status = users->ListConnectedApps(context.get(), {}, &apps);
        EXPECT_EQ(status.error_code(), grpc::StatusCode::UNAUTHENTICATED);
    }

    // Only the member (or an administrator) sets the member's handle.
    v1::SetUserHandleRequest request;
    request.set_user_id(demoMemberId("grace-liu"));
    request.set_handle("not_yours");
    v1::SetUserHandleResponse response;
    auto refused = call(dana);
    EXPECT_EQ(users->SetUserHandle(refused.get(), request, &response).error_code(),
              grpc::StatusCode::PERMISSION_DENIED);
    EXPECT_EQ(api().get("/users/profile/" + demoMemberId("grace-liu"), dana).body["handle"], "grace_liu");

    request.set_user_id(demoId());
    request.set_handle("@Dana_Reyes2");
    auto own = call(dana);
    ASSERT_TRUE(users->SetUserHandle(own.get(), request, &response).ok());
    EXPECT_EQ(response.error(), "");
    EXPECT_EQ(response.handle(), "dana_reyes2");

    request.set_handle("grace_liu");
    auto taken = call(dana);
    ASSERT_TRUE(users->SetUserHandle(taken.get(), request, &response).ok());
    EXPECT_EQ(response.error(), "already_exists");
    EXPECT_EQ(api().get("/users/profile/" + demoId(), dana).body["handle"], "dana_reyes2");
    // The member rule: no "." or "-", no kept word.
    for (const char* refused : {"dana.reyes", "dana-reyes", "support"}) {
        request.set_handle(refused);
        auto odd = call(dana);
        ASSERT_TRUE(users->SetUserHandle(odd.get(), request, &response).ok());
        EXPECT_EQ(response.error(), "invalid_argument:handle") << refused;
    }

    std::vector<std::string> lines = log();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "gRPC /vorn.v1.UserService/SetUserHandle PERMISSION_DENIED"),
              lines.end());
}

TEST_F(DevserverGrpcTest, TheSchoolDirectoryPagesAndReadsByIdWithoutAToken) {
    auto reference = v1::ReferenceService::NewStub(channel_);
    v1::ListDentalSchoolsRequest request;
    request.set_page_size(100);
    std::vector<std::string> ids;
    std::string token;
    int pages = 0;
    do {
        request.set_page_token(token);
        v1::ListDentalSchoolsResponse page;
        auto context = call(std::nullopt);
        ASSERT_TRUE(reference->ListDentalSchools(context.get(), request, &page).ok());
        ASSERT_EQ(page.error(), "");
        EXPECT_EQ(page.total_count(), 250);
        for (const auto& school : page.schools()) ids.push_back(school.id());
        token = page.next_page_token();
        ++pages;
    } while (!token.empty() && pages < 5);
    EXPECT_EQ(pages, 3);
    ASSERT_EQ(ids.size(), 250u);
    EXPECT_EQ(ids.front(), dentalSchoolId("umich"));

    // Out-of-range sizes and tokens are refused in band.
    struct Case {
        int size;
        std::string token;
        const char* error;
    };
    for (const Case& c : {Case{0, "", "invalid_argument:page_size"}, Case{101, "", "invalid_argument:page_size"},
                          Case{10, "-3", "invalid_argument:page_token"}, Case{10, "9999", "invalid_argument:page_token"},
                          Case{10, "abc", "invalid_argument:page_token"}}) {
        request.set_page_size(c.size);
        request.set_page_token(c.token);
        v1::ListDentalSchoolsResponse page;
        auto context = call(std::string("forged"));
        ASSERT_TRUE(reference->ListDentalSchools(context.get(), request, &page).ok()) << c.size << c.token;
        EXPECT_EQ(page.error(), c.error) << c.size << " " << c.token;
        EXPECT_EQ(page.schools_size(), 0);
    }

    v1::GetDentalSchoolRequest byId;
    byId.set_id(dentalSchoolId("harvard"));
    v1::GetDentalSchoolResponse one;
    auto context = call(std::nullopt);
    ASSERT_TRUE(reference->GetDentalSchool(context.get(), byId, &one).ok());
    EXPECT_EQ(one.school().name(), "Harvard School of Dental Medicine");
    EXPECT_TRUE(one.school().has_short_name());
    EXPECT_GT(one.school().created_at().seconds(), 0);
    byId.set_id("no-such-school");
    auto unknown = call(std::nullopt);
    ASSERT_TRUE(reference->GetDentalSchool(unknown.get(), byId, &one).ok());
    EXPECT_EQ(one.error(), "not_found");
}

TEST_F(DevserverGrpcTest, TheFlagsNameTheAreasStartedOnGrpc) {
    Answer flags = api().get("/app/flags", api().signIn().access);
    EXPECT_EQ(flags.body["flags"]["grpc_users"], "on");
    EXPECT_EQ(flags.body["flags"]["grpc_chat"], "off");
}

}  // namespace
}  // namespace quorvane::devserver::testing

namespace quorvane::devserver::testing {
namespace {

// The consent given on the sign-on service is the connected app the user
// service lists and revokes: one store.
TEST_F(DevserverGrpcTest, AnOutsideAppsConsentIsListedAndRevokedThroughTheUserService) {
    const std::string dana = api().signIn().access;
    const std::string authorize =
        "/sso/oauth/authorize?client_id=case-helper&redirect_uri=http%3A%2F%2F127.0.0.1%3A47012%2Fcallback"
        "&code_challenge=abc&code_challenge_method=S256&response_type=code&state=s1";
    Answer challenge = api().get(authorize, dana);
    ASSERT_EQ(challenge.status, 200) << challenge.body.dump();
    ASSERT_EQ(challenge.body["consent_required"], true);
    ASSERT_EQ(api().post("/sso/oauth/consent", Json{{"consent_token", challenge.body["consent_token"]}, {"decision", "allow"}}, dana)
                  .status,
              200);
    EXPECT_EQ(api().get(authorize, dana).status, 302);

    auto users = v1::UserService::NewStub(channel_);
    v1::ListConnectedAppsResponse apps;
    auto list = call(dana);
    ASSERT_TRUE(users->ListConnectedApps(list.get(), {}, &apps).ok());
    ASSERT_EQ(apps.apps_size(), 2);
    EXPECT_EQ(apps.apps(1).client_id(), "case-helper");
    EXPECT_EQ(apps.apps(1).name(), "Case Helper");
    EXPECT_EQ(apps.apps(1).scopes_size(), 2);

    v1::RevokeConnectedAppRequest revoke;
    revoke.set_client_id("case-helper");
    v1::RevokeConnectedAppResponse revoked;
    auto revoking = call(dana);
    ASSERT_TRUE(users->RevokeConnectedApp(revoking.get(), revoke, &revoked).ok());
    EXPECT_EQ(revoked.error(), "");
    EXPECT_EQ(revoked.revoked_consents(), 1);
    // Revoked, the app asks for consent again.
    Answer again = api().get(authorize, dana);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body["consent_required"], true);
}

}  // namespace
}  // namespace quorvane::devserver::testing
