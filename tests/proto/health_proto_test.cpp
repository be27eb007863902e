// The health service and the standard status messages on the wire.
#include <gtest/gtest.h>

#include "google/rpc/error_details.pb.h"
#include "google/rpc/status.pb.h"
#include "health/v1/health.pb.h"
#include "tests/proto/wire_bytes.h"

namespace {

TEST(HealthProto, TheWholeServerIsAskedWithAnEmptyRequest) {
    EXPECT_EQ(grpc::health::v1::HealthCheckRequest().SerializeAsString(), "");
    grpc::health::v1::HealthCheckRequest named;
    named.set_service("vorn.v1.ChatService");
    EXPECT_EQ(wire::roundTrip(named).service(), "vorn.v1.ChatService");
}

TEST(HealthProto, ServingStatusNumbers) {
    using R = grpc::health::v1::HealthCheckResponse;
    for (int n : {0, 1, 2, 3}) {
        auto r = wire::decode<R>(wire::varintField(1, static_cast<std::uint64_t>(n)));
        EXPECT_EQ(static_cast<int>(r.status()), n);
    }
    EXPECT_EQ(R::SERVING, 1);
    EXPECT_EQ(R::SERVICE_UNKNOWN, 3);
    bool ok = false;
    auto unknown = wire::decode<R>(wire::varintField(1, 9) + wire::unknownFields(), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(static_cast<int>(unknown.status()), 9);
}

TEST(HealthProto, StatusCarriesErrorInfoDetails) {
    google::rpc::ErrorInfo info;
    info.set_reason("not_found");
    info.set_domain("api.example");
    (*info.mutable_metadata())["resource"] = "chat";
    google::rpc::Status status;
    status.set_code(5);
    status.set_message("missing");
    status.add_details()->PackFrom(info);
    auto back = wire::roundTrip(status);
    EXPECT_EQ(back.code(), 5);
    ASSERT_EQ(back.details_size(), 1);
    EXPECT_EQ(back.details(0).type_url(), "type.googleapis.com/google.rpc.ErrorInfo");
    google::rpc::ErrorInfo out;
    ASSERT_TRUE(back.details(0).UnpackTo(&out));
    EXPECT_EQ(out.reason(), "not_found");
    EXPECT_EQ(out.metadata().at("resource"), "chat");
}

}  // namespace
