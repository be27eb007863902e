// The referral service's messages on the wire.
#include <gtest/gtest.h>

#include "tests/proto/wire_bytes.h"
#include "vorn/v1/referral_service.pb.h"

namespace {

using namespace vorn::v1;

TEST(ReferralProto, ReservedNumbersDecodeAndAreIgnored) {
    GetMyReferralResponse r;
    r.set_code("ABC");
    r.set_activated_invites(2);
    r.set_pending_invites(4);
    std::string bytes =
        r.SerializeAsString() + wire::varintField(10, 5) + wire::bytesField(11, "old") + wire::varintField(12, 1);
    bool ok = false;
    auto back = wire::decode<GetMyReferralResponse>(bytes, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.code(), "ABC");
    EXPECT_EQ(back.activated_invites(), 2);
    EXPECT_EQ(back.pending_invites(), 4);
    // The values stay out of every field: only the unknown set holds them.
    const auto& unknown = back.GetReflection()->GetUnknownFields(back);
    std::set<int> numbers;
    for (int i = 0; i < unknown.field_count(); ++i) numbers.insert(unknown.field(i).number());
    EXPECT_EQ(numbers, (std::set<int>{10, 11, 12}));
    std::vector<const google::protobuf::FieldDescriptor*> set;
    back.GetReflection()->ListFields(back, &set);
    EXPECT_EQ(set.size(), 3u);
    EXPECT_FALSE(back.has_error());
    EXPECT_FALSE(back.has_display_name());
}

TEST(ReferralProto, DisplayNameAbsentDiffersFromEmpty) {
    GetMyReferralResponse r;
    EXPECT_FALSE(wire::roundTrip(r).has_display_name());
    r.set_display_name("");
    auto back = wire::roundTrip(r);
    EXPECT_TRUE(back.has_display_name());
    EXPECT_EQ(back.display_name(), "");
    r.set_shared_cases_30d(6);
    r.add_badges("founder");
    r.add_badges("mentor");
    back = wire::roundTrip(r);
    EXPECT_EQ(back.shared_cases_30d(), 6);
    EXPECT_EQ(back.badges(1), "mentor");
}

TEST(ReferralProto, ErrorPresentButEmptyIsKept) {
    ResolveJoinLinkResponse r;
    EXPECT_FALSE(wire::roundTrip(r).has_error());
    r.set_error("");
    EXPECT_TRUE(wire::roundTrip(r).has_error());
}

TEST(ReferralProto, EnumerationsTravelAsNumbers) {
    ResolveStaffItemRequest r;
    r.set_item_id("i1");
    r.set_decision(STAFF_DECISION_REJECT);
    EXPECT_EQ(r.SerializeAsString(), wire::bytesField(1, "i1") + wire::varintField(2, 2));

    // A number outside the enumeration survives as that number.
    auto s = wire::decode<GetJoinStatusResponse>(wire::varintField(2, 7));
    EXPECT_EQ(static_cast<int>(s.status()), 7);
    EXPECT_EQ(wire::roundTrip(s).status(), s.status());
}

TEST(ReferralProto, StartJoinLeavesPhoneUnsetAndSendsAnEmptyDevice) {
    StartJoinRequest r;
    r.set_email("a@b.c");
    r.set_role("student");
    r.set_device_id("");
    auto numbers = wire::fieldNumbers(r.SerializeAsString());
    EXPECT_EQ(numbers.count(7), 0u);
    EXPECT_EQ(numbers.count(9), 1u);
    EXPECT_EQ(numbers.count(6), 0u);
}

TEST(ReferralProto, EmptyRequestsAndTimes) {
    EXPECT_EQ(GetMyReferralRequest().SerializeAsString(), "");
    EXPECT_EQ(ListVouchRequestsRequest().SerializeAsString(), "");
    EXPECT_EQ(GetLeaderboardRequest().SerializeAsString(), "");
    StartJoinResponse r;
    r.set_join_token("j");
    EXPECT_FALSE(wire::roundTrip(r).has_request_expires_at());
    r.mutable_request_expires_at()->set_seconds(100);
    r.mutable_request_expires_at()->set_nanos(999999999);
    auto back = wire::roundTrip(r);
    EXPECT_EQ(back.request_expires_at().nanos(), 999999999);

    OpenVouchRequestResponse open;
    EXPECT_FALSE(wire::roundTrip(open).has_request());
}

}  // namespace
