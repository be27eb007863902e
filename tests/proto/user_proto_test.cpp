// The user service's messages on the wire.
#include <gtest/gtest.h>

#include "tests/proto/wire_bytes.h"
#include "vorn/v1/user_service.pb.h"

namespace {

using namespace vorn::v1;

TEST(UserProto, ListingConnectedApps) {
    EXPECT_EQ(ListConnectedAppsRequest().SerializeAsString(), "");
    bool ok = false;
    auto r = wire::decode<ListConnectedAppsResponse>("", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(r.error(), "");
    EXPECT_EQ(r.apps_size(), 0);
}

TEST(UserProto, HandleAbsentIsNotPresent) {
    SetUserHandleResponse r;
    r.set_user_id("u1");
    auto back = wire::roundTrip(r);
    EXPECT_FALSE(back.has_handle());
    EXPECT_EQ(back.handle(), "");
    r.set_handle("dr.smith");
    EXPECT_EQ(wire::roundTrip(r).handle(), "dr.smith");
}

TEST(UserProto, RevocationCountsAreSixtyFourBit) {
    RevokeConnectedAppResponse r;
    r.set_revoked_tokens(std::int64_t{1} << 31);
    r.set_revoked_consents((std::int64_t{1} << 40) + 1);
    auto back = wire::roundTrip(r);
    EXPECT_EQ(back.revoked_tokens(), std::int64_t{1} << 31);
    EXPECT_EQ(back.revoked_consents(), (std::int64_t{1} << 40) + 1);
}

TEST(UserProto, ConnectedAppKeepsScopesInOrderAndTimesAbsent) {
    ConnectedApp a;
    a.set_client_id("cli");
    a.add_scopes("read");
    a.add_scopes("");
    a.add_scopes("write");
    bool ok = false;
    auto back = wire::decode<ConnectedApp>(a.SerializeAsString() + wire::unknownFields(), &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(back.scopes_size(), 3);
    EXPECT_EQ(back.scopes(1), "");
    EXPECT_EQ(back.scopes(2), "write");
    EXPECT_FALSE(back.has_connected_at());
    EXPECT_FALSE(back.has_last_used_at());
}

}  // namespace
