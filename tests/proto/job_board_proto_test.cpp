// The job board service's messages on the wire.
#include <gtest/gtest.h>

#include "tests/proto/wire_bytes.h"
#include "vorn/v1/job_board_service.pb.h"

namespace {

using namespace vorn::v1;

TEST(JobBoardProto, PayPresentAtZeroDiffersFromNoPay) {
    JobListing l;
    l.set_id("j1");
    auto none = wire::roundTrip(l);
    EXPECT_FALSE(none.has_compensation_min());
    EXPECT_FALSE(none.has_compensation_max());
    l.set_compensation_min(0);
    auto back = wire::roundTrip(l);
    EXPECT_TRUE(back.has_compensation_min());
    EXPECT_EQ(back.compensation_min(), 0);
    EXPECT_FALSE(back.has_compensation_max());
}

TEST(JobBoardProto, LatitudeAndLongitudeAreSeparate) {
    JobListing l;
    l.set_latitude(0.0);
    auto back = wire::roundTrip(l);
    EXPECT_TRUE(back.has_latitude());
    EXPECT_FALSE(back.has_longitude());
}

TEST(JobBoardProto, RadiusVerdictAbsentDiffersFromFalse) {
    ListJobListingsResponse r;
    EXPECT_FALSE(wire::roundTrip(r).has_radius_applied());
    r.set_radius_applied(false);
    EXPECT_TRUE(wire::roundTrip(r).has_radius_applied());
}

TEST(JobBoardProto, UnreadFieldsDecodeWithoutError) {
    JobListing l;
    l.set_id("j1");
    l.set_source("feed");
    l.set_urgent(true);
    l.mutable_client()->set_display("Acme");
    l.set_network_nearby_fewer_than(5);
    bool ok = false;
    auto back = wire::decode<JobListing>(l.SerializeAsString() + wire::unknownFields(), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.client().display(), "Acme");
    EXPECT_TRUE(back.urgent());
    EXPECT_TRUE(back.has_network_nearby_fewer_than());
    EXPECT_FALSE(back.has_network_nearby_count());
}

TEST(JobBoardProto, BrowsingSendsOnlyTheFiltersThatAreSet) {
    ListJobListingsRequest browse;
    browse.set_role("hygienist");
    browse.set_near_me(true);
    browse.set_radius_miles(25);
    browse.set_page_token("p2");
    EXPECT_EQ(wire::fieldNumbers(browse.SerializeAsString()), (std::set<int>{2, 10, 11, 13}));
    ListJobListingsRequest mine;
    mine.set_mine(true);
    mine.set_page_size(50);
    EXPECT_EQ(wire::fieldNumbers(mine.SerializeAsString()), (std::set<int>{1, 12}));
}

}  // namespace
