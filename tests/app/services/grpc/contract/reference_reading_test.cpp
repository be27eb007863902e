#include "app/services/grpc/contract/reference_reading.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

vorn::v1::ListDentalSchoolsResponse schoolsPage(int count, const std::string& next, int offset = 0) {
    vorn::v1::ListDentalSchoolsResponse r;
    for (int i = 0; i < count; ++i) r.add_schools()->set_id("d" + std::to_string(offset + i));
    r.set_next_page_token(next);
    return r;
}

TEST(CdtRequests, InactiveCodesGoWithEveryCategory) {
    auto all = makeListCdtCodesRequest("");
    EXPECT_TRUE(all.include_inactive());
    auto one = makeListCdtCodesRequest("Preventive");
    EXPECT_EQ(one.category(), "Preventive");
    EXPECT_FALSE(one.include_inactive());
    EXPECT_FALSE(makeListCdtCodeStagesRequest("").has_value());
    auto stages = makeListCdtCodeStagesRequest("D2740");
    ASSERT_TRUE(stages.has_value());
    EXPECT_EQ(stages->code(), "D2740");
    EXPECT_TRUE(stages->include_inactive());
}

TEST(DentalSchoolGathering, TwoHundredTakeTwoPagesOfOneHundred) {
    DentalSchoolGathering g(200, "");
    auto first = g.nextRequest();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->page_size(), 100);
    EXPECT_EQ(first->page_token(), "");
    EXPECT_EQ(first->state(), "");
    EXPECT_EQ(first->institution_type(), "");
    EXPECT_FALSE(g.accept(schoolsPage(100, "n1")));
    auto second = g.nextRequest();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->page_size(), 100);
    EXPECT_EQ(second->page_token(), "n1");
    EXPECT_FALSE(g.accept(schoolsPage(100, "n2", 100)));
    EXPECT_TRUE(g.done());
    EXPECT_FALSE(g.nextRequest());
    EXPECT_EQ(g.schools().size(), 200u);
}

TEST(DentalSchoolGathering, StopsWhenNoPageFollows) {
    DentalSchoolGathering g(200, "north");
    EXPECT_EQ(g.nextRequest()->search(), "north");
    EXPECT_FALSE(g.accept(schoolsPage(40, "")));
    EXPECT_TRUE(g.done());
    EXPECT_EQ(g.schools().size(), 40u);
}

TEST(DentalSchoolGathering, AsksOnlyForWhatIsStillWanted) {
    DentalSchoolGathering g(5, "ab");
    EXPECT_EQ(g.nextRequest()->page_size(), 5);
    EXPECT_FALSE(g.accept(schoolsPage(3, "n1")));
    EXPECT_EQ(g.nextRequest()->page_size(), 2);
    EXPECT_FALSE(g.accept(schoolsPage(4, "n2", 3)));  // more than asked: only what is wanted is kept
    EXPECT_TRUE(g.done());
    EXPECT_EQ(g.schools().size(), 5u);
}

TEST(DentalSchoolGathering, AnInBandErrorStopsIt) {
    DentalSchoolGathering g(10, "");
    auto p = schoolsPage(0, "");
    p.set_error("permission_denied");
    auto failure = g.accept(p);
    ASSERT_TRUE(failure);
    ASSERT_TRUE(std::holds_alternative<InBandError>(*failure));
    EXPECT_TRUE(g.done());
}

TEST(DentalSchoolGathering, AServerThatNeverEndsIsStopped) {
    DentalSchoolGathering g(200, "");
    EXPECT_FALSE(g.accept(schoolsPage(1, "same")));
    auto failure = g.accept(schoolsPage(1, "same"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(std::get<PageFault>(*failure), PageFault::repeatedToken);
    EXPECT_TRUE(g.done());

    DentalSchoolGathering empty(200, "");
    auto f2 = empty.accept(schoolsPage(0, "more"));
    ASSERT_TRUE(f2);
    EXPECT_EQ(std::get<PageFault>(*f2), PageFault::emptyPageWithToken);
}

}  // namespace
}  // namespace quorvane
