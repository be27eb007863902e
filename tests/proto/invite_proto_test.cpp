// The invite service's messages on the wire.
#include <gtest/gtest.h>

#include "tests/proto/wire_bytes.h"
#include "vorn/v1/invite_service.pb.h"

namespace {

using namespace vorn::v1;

TEST(InviteProto, ListRequestsAreEmptyBodies) {
    EXPECT_EQ(ListPendingInvitesRequest().SerializeAsString(), "");
    EXPECT_EQ(ListInvitesRequest().SerializeAsString(), "");
}

TEST(InviteProto, PublicInviteFlagsAndPresence) {
    PublicInvite p;
    p.set_id("i1");
    auto none = wire::roundTrip(p);
    EXPECT_FALSE(none.expiring_soon());
    EXPECT_FALSE(none.is_expired());
    EXPECT_FALSE(none.has_declined());
    EXPECT_FALSE(none.has_email());
    EXPECT_FALSE(none.has_metadata_json());

    p.set_declined(false);
    p.set_metadata_json("{}");
    p.set_phone_masked("***-**12");
    auto back = wire::roundTrip(p);
    EXPECT_TRUE(back.has_declined());
    EXPECT_EQ(back.metadata_json(), "{}");
    EXPECT_EQ(back.phone_masked(), "***-**12");
}

TEST(InviteProto, ADeclineSendsBothFlags) {
    AnswerInviteRequest decline;
    decline.set_invite_id("i1");
    decline.set_accepted(false);
    decline.set_declined(true);
    EXPECT_EQ(wire::fieldNumbers(decline.SerializeAsString()), (std::set<int>{1, 2, 3}));
    AnswerInviteRequest accept;
    accept.set_invite_id("i1");
    accept.set_accepted(true);
    EXPECT_EQ(wire::fieldNumbers(accept.SerializeAsString()), (std::set<int>{1, 2}));
}

TEST(InviteProto, SpaceInviteKeepsItsFields) {
    SpaceInvite s;
    s.set_id("i1");
    s.set_email("a@b.c");
    s.set_inviting_user("u1");
    s.set_correspondence_id("corr");
    s.set_npi_prefill("1234567890");
    s.mutable_accepted_at()->set_seconds(9);
    s.set_is_expired(true);
    bool ok = false;
    auto back = wire::decode<SpaceInvite>(s.SerializeAsString() + wire::unknownFields(), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.npi_prefill(), "1234567890");
    EXPECT_TRUE(back.has_accepted_at());
    EXPECT_FALSE(back.has_declined_at());
    EXPECT_TRUE(back.is_expired());
    EXPECT_FALSE(back.has_accepted());
}

TEST(InviteProto, PendingInviteExpiryIsPresentOnlyWhenSent) {
    PendingInvite p;
    p.set_id("i1");
    EXPECT_FALSE(wire::roundTrip(p).has_expires_at());
    p.mutable_expires_at()->set_seconds(1700000000);
    EXPECT_EQ(wire::roundTrip(p).expires_at().seconds(), 1700000000);
}

}  // namespace
