// The location service's messages on the wire.
#include <gtest/gtest.h>

#include "tests/proto/wire_bytes.h"
#include "vorn/v1/location_service.pb.h"

namespace {

using namespace vorn::v1;

TEST(LocationProto, TheListRequestIsEmpty) {
    EXPECT_EQ(ListLocationsRequest().SerializeAsString(), "");
    bool ok = false;
    auto r = wire::decode<ListLocationsResponse>("", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(r.locations_size(), 0);
}

TEST(LocationProto, ACreateWithoutCoordinatesStillSendsItsFlags) {
    CreateLocationRequest r;
    r.set_location_type("practice");
    r.set_city("Austin");
    r.set_is_primary(false);
    r.set_is_public(false);
    EXPECT_EQ(wire::fieldNumbers(r.SerializeAsString()), (std::set<int>{1, 4, 11, 12}));
    auto back = wire::roundTrip(r);
    EXPECT_FALSE(back.has_latitude());
    EXPECT_FALSE(back.has_longitude());
    EXPECT_TRUE(back.has_is_primary());
    EXPECT_FALSE(back.is_primary());
}

TEST(LocationProto, AnUpdateSendsOnlyWhatTheLocationHas) {
    UpdateLocationRequest r;
    r.set_location_id("l1");
    r.set_latitude(30.25);
    r.set_longitude(-97.75);
    EXPECT_EQ(wire::fieldNumbers(r.SerializeAsString()), (std::set<int>{1, 9, 10}));
    auto back = wire::roundTrip(r);
    EXPECT_DOUBLE_EQ(back.latitude(), 30.25);
    EXPECT_FALSE(back.has_location_type());
    EXPECT_FALSE(back.has_is_public());
}

TEST(LocationProto, SavedLocationSurvivesWithUnknownFields) {
    SavedLocation l;
    l.set_id("l1");
    l.set_location_type("Work");
    l.set_address_line1("");
    l.set_is_primary(true);
    l.mutable_created_at()->set_seconds(1);
    bool ok = false;
    auto back = wire::decode<SavedLocation>(l.SerializeAsString() + wire::unknownFields(), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.location_type(), "Work");
    EXPECT_TRUE(back.has_address_line1());
    EXPECT_FALSE(back.has_address_line2());
    EXPECT_TRUE(back.is_primary());
    EXPECT_FALSE(back.has_updated_at());
}

}  // namespace
