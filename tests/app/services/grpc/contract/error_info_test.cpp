#include "app/services/grpc/contract/error_info.h"

#include <gtest/gtest.h>

#include "google/rpc/error_details.pb.h"
#include "google/rpc/status.pb.h"

namespace quorvane {
namespace {

TEST(ErrorInfo, TheFirstDetailOfTheDomainGivesTheReason) {
    std::string details = encodeStatusDetails(GrpcStatusCode::notFound, "missing",
                                              {{"other", "elsewhere.example", {}},
                                               {"not_found", "api.quorvane.test", {{"resource", "chat"}}},
                                               {"permission_denied", "api.quorvane.test", {}}});
    GrpcStatusError error(GrpcStatusCode::notFound, "missing", details);
    EXPECT_EQ(errorInfoReason(error, "api.quorvane.test"), "not_found");
    EXPECT_EQ(errorInfoReason(error, "elsewhere.example"), "other");
    EXPECT_FALSE(errorInfoReason(error, "nobody.example").has_value());
    auto infos = errorInfoDetails(details);
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos[1].metadata.at("resource"), "chat");
}

TEST(ErrorInfo, OtherDetailsAndBadBytesAreSkipped) {
    google::rpc::Status status;
    status.set_code(5);
    google::rpc::Status nested;  // a detail of another type
    status.add_details()->PackFrom(nested);
    google::rpc::ErrorInfo info;
    info.set_reason("not_found");
    info.set_domain("d");
    status.add_details()->PackFrom(info);
    auto infos = errorInfoDetails(status.SerializeAsString());
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].reason, "not_found");

    EXPECT_TRUE(errorInfoDetails("").empty());
    EXPECT_TRUE(errorInfoDetails("\xff\xff\xff").empty());
    EXPECT_FALSE(errorInfoReason(GrpcStatusError(GrpcStatusCode::notFound, "x"), "d").has_value());
}

TEST(ErrorInfo, StatusErrorsDescribeThemselves) {
    GrpcStatusError e(GrpcStatusCode::unavailable, "connection refused");
    EXPECT_EQ(e.codeNumber(), 14);
    EXPECT_STREQ(e.what(), "gRPC status UNAVAILABLE: connection refused");
    EXPECT_EQ(grpcStatusCodeName(static_cast<GrpcStatusCode>(42)), "UNKNOWN");
}

}  // namespace
}  // namespace quorvane
