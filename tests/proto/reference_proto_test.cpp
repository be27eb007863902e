// The reference service and dental schools on the wire.
#include <gtest/gtest.h>

#include "tests/proto/wire_bytes.h"
#include "vorn/v1/dental_schools.pb.h"
#include "vorn/v1/reference_service.pb.h"

namespace {

using namespace vorn::v1;

TEST(ReferenceProto, DentalSchoolTracksItsOptionalFields) {
    DentalSchool s;
    s.set_id("d1");
    s.set_name("School");
    auto none = wire::roundTrip(s);
    EXPECT_FALSE(none.has_country());
    EXPECT_FALSE(none.has_is_active());
    EXPECT_FALSE(none.has_latitude());
    EXPECT_FALSE(none.has_established_year());
    EXPECT_FALSE(none.has_created_at());

    s.set_is_active(false);
    s.set_latitude(0.0);
    s.set_established_year(0);
    s.set_country("");
    auto back = wire::roundTrip(s);
    EXPECT_TRUE(back.has_is_active());
    EXPECT_FALSE(back.is_active());
    EXPECT_TRUE(back.has_latitude());
    EXPECT_FALSE(back.has_longitude());
    EXPECT_TRUE(back.has_established_year());
    EXPECT_TRUE(back.has_country());
}

TEST(ReferenceProto, CodesAndStagesSurvive) {
    ListCdtCodesResponse r;
    auto* c = r.add_codes();
    c->set_code("D0120");
    c->set_display_order(3);
    c->set_ada_year(2024);
    c->set_is_common(true);
    c->set_plain_label("");
    bool ok = false;
    auto back = wire::decode<ListCdtCodesResponse>(r.SerializeAsString() + wire::unknownFields(), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.codes(0).code(), "D0120");
    EXPECT_EQ(back.codes(0).ada_year(), 2024);
    EXPECT_TRUE(back.codes(0).has_plain_label());
    EXPECT_FALSE(back.codes(0).has_subcategory());

    ListCdtCodeStagesResponse stages;
    stages.add_stages()->set_stage_key("prep");
    EXPECT_EQ(wire::roundTrip(stages).stages(0).stage_key(), "prep");
}

TEST(ReferenceProto, SchoolListPaging) {
    ListDentalSchoolsRequest q;
    q.set_search("north");
    q.set_page_size(100);
    EXPECT_EQ(wire::fieldNumbers(q.SerializeAsString()), (std::set<int>{1, 4}));
    ListDentalSchoolsResponse r;
    r.add_schools()->set_id("d1");
    r.set_next_page_token("n");
    r.set_total_count(std::int64_t{1} << 33);
    auto back = wire::roundTrip(r);
    EXPECT_EQ(back.next_page_token(), "n");
    EXPECT_EQ(back.total_count(), std::int64_t{1} << 33);
}

}  // namespace
